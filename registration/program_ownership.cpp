/*
 * Resolves a file to its real path, then checks the file and each directory above it, ending at
 * the first entry that someone other than root could change. changeableByOthers judges a single
 * entry and gives a reason for refusal, or nothing when the entry passes. rootOnlyFile hands that
 * reason on, or the resolved path, so just one of the two result fields is filled.
 */
#include "registration/program_ownership.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>

namespace tessark::registration {

std::string ownerName(uid_t uid) {
  const passwd* entry = ::getpwuid(uid);
  const std::string number = "uid " + std::to_string(uid);
  return entry != nullptr && entry->pw_name != nullptr ? std::string(entry->pw_name) + " (" + number + ")" : number;
}

namespace {

std::optional<std::string> changeableByOthers(const std::string& path, bool directory) {
  struct stat info {};
  // lstat does not follow links, so a link put in an entry's place after realpath fails the type
  // test below.
  if (::lstat(path.c_str(), &info) != 0) return path + " cannot be inspected: " + std::strerror(errno);
  if (directory ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) {
    return path + (directory ? " is not a directory" : " is not a regular file");
  }
  if (info.st_uid != 0) return path + " is owned by " + ownerName(info.st_uid) + ", not by root";
  // In a sticky folder of root's (/tmp), others may add entries but neither rename nor remove
  // root's, and every entry on the path below it is checked to be root's in turn.
  const bool stickyFolder = directory && (info.st_mode & S_ISVTX) != 0;
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !stickyFolder) {
    return path + " is writable by users other than root";
  }
  return std::nullopt;
}

}  // namespace

RootOnlyProgram rootOnlyProgram(const std::string& program) { return rootOnlyFile(program); }

RootOnlyProgram rootOnlyFile(const std::string& program) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(program.c_str(), nullptr), &std::free);
  if (!resolved) return {{}, program + " cannot be resolved: " + std::strerror(errno)};
  const std::string path = resolved.get();
  if (std::optional<std::string> reason = changeableByOthers(path, false)) return {{}, *reason};
  // For /opt/a/b this checks /opt/a, then /opt, then /.
  for (std::size_t slash = path.rfind('/'); slash != std::string::npos; slash = path.rfind('/', slash - 1)) {
    const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
    if (std::optional<std::string> reason = changeableByOthers(directory, true)) return {{}, *reason};
    // Without this break, slash - 1 would wrap round to npos and the search would start over from
    // the last slash.
    if (slash == 0) break;
  }
  return {path, {}};
}

}  // namespace tessark::registration
