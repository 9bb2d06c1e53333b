#include "registration/root_policy/program_ownership.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix/file_descriptor.h"
#include "registration/registry/host_manifest.h"

namespace tessark::registration {

std::optional<std::string> accountName(uid_t uid) {
  const passwd* entry = ::getpwuid(uid);
  if (entry == nullptr || entry->pw_name == nullptr) return std::nullopt;
  return std::string(entry->pw_name);
}

std::string ownerName(uid_t uid) {
  const std::string number = "uid " + std::to_string(uid);
  const std::optional<std::string> name = accountName(uid);
  return name ? *name + " (" + number + ")" : number;
}

namespace {

bool othersMayWrite(const struct stat& info) { return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

std::optional<std::string> changeableByOthers(const std::string& path, const struct stat& info, bool directory) {
  if (directory ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) {
    return path + (directory ? " is not a directory" : " is not a regular file");
  }
  if (info.st_uid != 0) return path + " is owned by " + ownerName(info.st_uid) + ", not by root";
  // In a sticky folder of root's (/tmp), others may add entries but neither rename nor remove
  // root's, and every entry on the path below it is checked to be root's in turn.
  const bool stickyFolder = directory && (info.st_mode & S_ISVTX) != 0;
  if (othersMayWrite(info) && !stickyFolder) return path + " is writable by users other than root";
  return std::nullopt;
}

std::optional<std::string> directoryChangeableByOthers(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return path + " cannot be inspected: " + std::strerror(errno);
  return changeableByOthers(path, info, true);
}

std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// The file itself, as opened: no link is followed at the last step (the path is resolved
// already, so one there was put in since), and no FIFO is waited on.
std::optional<std::string> openedFileChangeableByOthers(const std::string& path) {
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!file.valid() || ::fstat(file.get(), &info) != 0) return path + " cannot be opened: " + std::strerror(errno);
  return changeableByOthers(path, info, false);
}

}  // namespace

RootOnlyProgram rootOnlyFile(const std::string& original) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(original.c_str(), nullptr), &std::free);
  if (!resolved) return {{}, original + " cannot be resolved: " + std::strerror(errno)};
  const std::string path = resolved.get();
  // A folder anyone may add to can hold a hard link to any file of root's; the link is root's
  // file, with root's owner and mode, and nothing about it tells it apart from one root put there.
  const std::string parent = parentOf(path);
  struct stat folder {};
  if (::lstat(parent.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) && (folder.st_mode & S_ISVTX) != 0 &&
      othersMayWrite(folder)) {
    return {{}, path + " lies directly in " + parent +
                    ", a folder others can write to, where anyone can put a hard link to a file of root's"};
  }
  if (std::optional<std::string> reason = openedFileChangeableByOthers(path)) return {{}, *reason};
  for (std::string directory = parent;; directory = parentOf(directory)) {
    if (std::optional<std::string> reason = directoryChangeableByOthers(directory)) return {{}, *reason};
    if (directory == "/") break;
  }
  return {path, {}};
}

RootOnlyProgram rootOnlyProgram(const std::string& program) {
  RootOnlyProgram checked = rootOnlyFile(program);
  if (checked.path.empty()) return checked;
  const std::string name = checked.path.substr(checked.path.rfind('/') + 1);
  if (!isOurProgramName(name)) {
    const std::string leadsTo = checked.path == program ? "" : " (it leads to " + checked.path + ")";
    return {{}, program + leadsTo + " is not TessarkNativeHost or TessarkExtension"};
  }
  return checked;
}

}  // namespace tessark::registration
