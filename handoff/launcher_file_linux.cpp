/*
 * Builds the launcher's path from the running program's folder, and opens a given path as a
 * descriptor that is handed back only if its owner, mode and kind pass. Failures come back as
 * errors worded for the reader, not as exceptions or exits.
 */
#include "handoff/launcher_file_linux.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "common/file_paths.h"
#include "handoff/url_launch_protocol_linux.h"
#include "platform/executable_path.h"
#include "posix/file_trust.h"

namespace tessark::launch {

Result<std::string> launcherPath() {
  const std::optional<std::string> directory = currentExecutableDirectory();
  if (!directory) {
    return Error{"couldn't find the running program's folder, where tessark-url-launcher is looked for"};
  }
  return joinPath(*directory, kLauncherFromProgramDirectory);
}

Result<UniqueFd> openCheckedLauncher(const std::string& path) {
  // With O_PATH, O_NOFOLLOW opens a link at the name itself rather than failing with ELOOP.
  UniqueFd program(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!program.valid()) return systemError("couldn't start " + path);
  struct stat info {};
  if (::fstat(program.get(), &info) != 0) return systemError("couldn't examine " + path);
  // A link at the name gets this far, opened as itself, and is turned down here for not being a
  // regular file.
  const Untrusted why = whyNotOurs(info, FileKind::RegularFile, Owners::MeOrRoot);
  if (why != Untrusted::Nothing) {
    return Error{"refused to start " + path + ": it " +
                 describeUntrusted(why, info, FileKind::RegularFile, Owners::MeOrRoot)};
  }
  return program;
}

}  // namespace tessark::launch
