#include "capture/html_staging.h"

#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <variant>

#include "common/file_paths.h"
#include "posix/directories.h"
#include "posix/file_descriptor.h"
#include "platform/random_uuid.h"
#include "platform/unnamed_file.h"

namespace tessark {

namespace {

struct StagingError {
  std::string description;
};

bool isAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// "<what>: <the platform's wording for err>".
StagingError errnoError(const std::string& what, int err) {
  return {what + ": " + std::system_category().message(err)};
}

// The staging directory may sit in a directory every local user can write (/tmp, as the last
// resort for the base), where a name proves nothing: another user could have put a symbolic link or a directory of theirs in our way and
// would then read or swap the staged page. Only a real directory of ours that nobody else can
// write into is used, and it is checked through the descriptor that the file is then made in.
// Missing folders on the way are made private to us, and no link is followed that another user
// could have made (see openPrivateDirectories).
std::variant<UniqueFd, StagingError> openStagingDirectory(const std::string& path) {
  UniqueFd directory = openPrivateDirectories(path);
  if (directory.get() < 0) {
    if (errno == ELOOP) {
      return StagingError{"the staging directory " + path + " is, or lies behind, a symbolic link we don't follow"};
    }
    return errnoError("couldn't open the staging directory " + path, errno);
  }
  struct stat info {};
  if (::fstat(directory.get(), &info) != 0) return errnoError("couldn't examine the staging directory " + path, errno);
  if (info.st_uid != ::geteuid()) {
    return StagingError{"the staging directory " + path + " belongs to user " + std::to_string(info.st_uid) +
                        ", not to us (" + std::to_string(::geteuid()) + ")"};
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return StagingError{"the staging directory " + path + " is writable by other users"};
  }
  return directory;
}

// No fsync, whichever way the file is written: it is read moments later by the application on
// this machine, through the same page cache, and is worthless after a crash; flushing up to
// 64 MiB to the disk would only delay every capture that carries a DOM.

// The file is written while it has no name and linked in whole, so neither its final name nor
// any other ever shows it partial, and a process killed half-way leaves nothing behind.
std::optional<StagingError> writeUnnamedThenLink(int directory, UniqueFd file, const std::string& name,
                                                 std::string_view html, const std::string& finalPath) {
  if (!writeAll(file.get(), html)) return errnoError("couldn't write " + finalPath, errno);
  if (!linkUnnamedFile(file.get(), directory, name)) {
    return errnoError("couldn't move the staged file into place as " + finalPath, errno);
  }
  if (!file.close()) {  // some file systems report a failed write only here
    const int err = errno;
    ::unlinkat(directory, name.c_str(), 0);
    return errnoError("couldn't write " + finalPath, err);
  }
  return std::nullopt;
}

std::string sideNameFor(const std::string& name) { return "." + name + ".partial"; }

// An upper-case UUID text, as randomUuidString draws them.
bool isUuidText(std::string_view text) {
  constexpr std::size_t kUuidLength = 36;
  if (text.size() != kUuidLength) return false;
  for (std::size_t i = 0; i < kUuidLength; ++i) {
    const char c = text[i];
    const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphenPlace ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// ".<UUID>.html.partial", as sideNameFor makes them.
bool isOurSideFileName(std::string_view name) {
  constexpr std::string_view kSuffix = ".html.partial";
  return name.size() > 1 + kSuffix.size() && name.front() == '.' && name.ends_with(kSuffix) &&
         isUuidText(name.substr(1, name.size() - 1 - kSuffix.size()));
}

// "<UUID>.html", as stage() names them.
bool isStagedFileName(std::string_view name) {
  constexpr std::string_view kSuffix = ".html";
  return name.ends_with(kSuffix) && isUuidText(name.substr(0, name.size() - kSuffix.size()));
}

// A host killed between writing a side file and renaming it leaves the side file behind, up to
// 64 MiB of it. Those of our own naming that nobody has written to for a while are removed; a
// staging still under way writes its side file within moments, so it is never taken for one.
void removeStaleSideFiles(int directory, std::chrono::system_clock::time_point now) {
  const int listing = ::fcntl(directory, F_DUPFD_CLOEXEC, 0);  // closedir closes it
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return;
  }
  const auto staleBefore = std::chrono::system_clock::to_time_t(now - kStaleSideFileAge);
  while (const dirent* entry = ::readdir(entries)) {
    if (!isOurSideFileName(entry->d_name)) continue;
    struct stat info {};
    if (::fstatat(directory, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
        info.st_mtime < staleBefore) {
      ::unlinkat(directory, entry->d_name, 0);
    }
  }
  ::closedir(entries);
}

// Writes the side file and closes it.
std::optional<StagingError> writeSideFile(int directory, const std::string& sideName, std::string_view html,
                                          const std::string& finalPath) {
  UniqueFd file(::openat(directory, sideName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (file.get() < 0) return errnoError("couldn't create a file for " + finalPath, errno);
  if (!writeAll(file.get(), html)) return errnoError("couldn't write " + finalPath, errno);
  if (!file.close()) return errnoError("couldn't write " + finalPath, errno);
  return std::nullopt;
}

// Where unnamed files are not offered: the final name only ever appears with the whole text
// behind it, as the text goes to a side file that is then renamed into place, and is removed
// again if anything on the way fails.
std::optional<StagingError> writeThroughSideFile(int directory, const std::string& name, std::string_view html,
                                                 const std::string& finalPath) {
  removeStaleSideFiles(directory, std::chrono::system_clock::now());
  const std::string sideName = sideNameFor(name);
  auto failed = writeSideFile(directory, sideName, html, finalPath);
  if (!failed && ::renameat(directory, sideName.c_str(), directory, name.c_str()) != 0) {
    failed = errnoError("couldn't move the staged file into place as " + finalPath, errno);
  }
  if (failed) ::unlinkat(directory, sideName.c_str(), 0);
  return failed;
}

std::optional<StagingError> writeStagedFile(int directory, const std::string& name, std::string_view html,
                                            const std::string& finalPath, StagingWrite method) {
  if (method == StagingWrite::UnnamedFileWhereOffered) {
    UnnamedFile unnamed = openUnnamedFile(directory, 0600);
    if (unnamed.status == UnnamedFile::Status::Opened) {
      return writeUnnamedThenLink(directory, UniqueFd(unnamed.fd), name, html, finalPath);
    }
    if (unnamed.status == UnnamedFile::Status::Failed) {
      return errnoError("couldn't create a file for " + finalPath, unnamed.error);
    }
  }
  return writeThroughSideFile(directory, name, html, finalPath);
}

std::variant<std::string, StagingError> stage(std::string_view html, const StagingLocation& location,
                                              StagingWrite method) {
  // The application reads the path from another working directory; only an absolute one works.
  if (!isAbsolute(location.baseDirectory)) {
    return StagingError{"the staging base directory \"" + location.baseDirectory + "\" is not an absolute path"};
  }
  std::string directoryPath = joinPath(location.baseDirectory, location.directoryName);
  auto directory = openStagingDirectory(directoryPath);
  if (auto* failed = std::get_if<StagingError>(&directory);
      failed != nullptr && isAbsolute(location.privateBaseDirectory)) {
    // Whoever took the name first keeps it; we stage in a folder of our own.
    StagingError shared = std::move(*failed);
    directoryPath = joinPath(location.privateBaseDirectory, location.directoryName);
    directory = openStagingDirectory(directoryPath);
    if (auto* alsoFailed = std::get_if<StagingError>(&directory)) {
      return StagingError{shared.description + "; " + alsoFailed->description};
    }
  }
  if (auto* failed = std::get_if<StagingError>(&directory)) return std::move(*failed);

  const auto uuid = randomUuidString();
  if (!uuid) return StagingError{"couldn't draw a random name for a file in " + directoryPath};
  const std::string name = *uuid + ".html";
  std::string path = joinPath(directoryPath, name);
  if (auto failed = writeStagedFile(std::get<UniqueFd>(directory).get(), name, html, path, method)) {
    return std::move(*failed);
  }
  return path;
}

}  // namespace

std::optional<std::string> writeHTMLToTempFile(std::string_view html, const StagingLocation& location,
                                               const StagingFailureReporter& reportFailure, StagingWrite method) {
  auto staged = stage(html, location, method);
  if (auto* path = std::get_if<std::string>(&staged)) return std::move(*path);
  if (reportFailure) reportFailure(std::get<StagingError>(staged).description);
  return std::nullopt;
}

void removeStagedFile(const std::string& path) { static_cast<void>(::unlink(path.c_str())); }

bool removeStagedFileOfOurs(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0 || !isStagedFileName(std::string_view(path).substr(slash + 1))) {
    return false;
  }
  const std::string folder = path.substr(0, slash);
  const std::string_view folderName = std::string_view(folder).substr(folder.rfind('/') + 1);
  if (folderName != kHostStagingDirectoryName && folderName != kExtensionStagingDirectoryName) return false;
  // Opened without following a link at the folder; checked as staging checks it before writing.
  const UniqueFd directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!directory.valid() || ::fstat(directory.get(), &info) != 0 || info.st_uid != ::geteuid() ||
      (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return false;
  }
  // Nobody else can write the folder, so the name checked is the name removed.
  const char* name = path.c_str() + slash + 1;
  if (::fstatat(directory.get(), name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
      info.st_uid != ::geteuid()) {
    return false;
  }
  return ::unlinkat(directory.get(), name, 0) == 0;
}

}  // namespace tessark
