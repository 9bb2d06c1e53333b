/*
 * Lists the commands' rows in help order; the array is static because the span handed out only
 * points into it.
 */
#include "registration/commands/command_table.h"

#include "registration/commands/doctor_command.h"
#include "registration/commands/register_command.h"
#include "registration/commands/unregister_command.h"

namespace tessark::registration {

std::span<const CommandRow* const> commandTable() {
  static const CommandRow* const rows[] = {&registerCommand(), &unregisterCommand(), &doctorCommand()};
  return rows;
}

}  // namespace tessark::registration
