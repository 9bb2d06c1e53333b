#include "registration/commands/command_table.h"

#include "registration/commands/doctor_command.h"
#include "registration/commands/register_command.h"
#include "registration/commands/unregister_command.h"

namespace tessark::registration {

std::span<const CommandRow> commandTable() {
  static const CommandRow rows[] = {
      {Command::Register, "register", runRegister},
      {Command::Unregister, "unregister", runUnregister},
      {Command::Doctor, "doctor", runDoctorCommand},
  };
  return rows;
}

}  // namespace tessark::registration
