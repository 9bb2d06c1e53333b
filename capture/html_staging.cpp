#include "capture/html_staging.h"

#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

#include "common/error.h"
#include "common/file_paths.h"
#include "posix/directories.h"
#include "posix/file_descriptor.h"
#include "posix/file_trust.h"
#include "platform/random_uuid.h"
#include "platform/unnamed_file.h"

namespace tessark {

namespace {

bool isAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// Why the staging directory opened at `path` is not ours alone, in the words the extension's log
// has always used for it.
std::optional<Error> whyNotOurStagingDirectory(const struct stat& info, const std::string& path) {
  const Untrusted why = whyNotOurs(info, FileKind::Directory, Owners::Me);
  if (why == Untrusted::Nothing) return std::nullopt;
  const std::string words = why == Untrusted::OthersMayWrite
                                ? "is writable by other users"
                                : describeUntrusted(why, info, FileKind::Directory, Owners::Me);
  return Error{"the staging directory " + path + " " + words};
}

// The staging directory may sit in a directory every local user can write (/tmp, as the last
// resort for the base), where a name proves nothing: another user could have put a symbolic link or a directory of theirs in our way and
// would then read or swap the staged page. Only a real directory of ours that nobody else can
// write into is used, and it is checked through the descriptor that the file is then made in.
// Missing folders on the way are made private to us, and no link is followed that another user
// could have made (see openPrivateDirectories).
Result<UniqueFd> openStagingDirectory(const std::string& path) {
  UniqueFd directory = openPrivateDirectories(path);
  if (directory.get() < 0) {
    if (errno == ELOOP) {
      return Error{"the staging directory " + path + " is, or lies behind, a symbolic link we don't follow"};
    }
    return systemError("couldn't open the staging directory " + path);
  }
  struct stat info {};
  if (::fstat(directory.get(), &info) != 0) return systemError("couldn't examine the staging directory " + path);
  if (auto untrusted = whyNotOurStagingDirectory(info, path)) return std::move(*untrusted);
  return directory;
}

// No fsync, whichever way the file is written: it is read moments later by the application on
// this machine, through the same page cache, and is worthless after a crash; flushing up to
// 64 MiB to the disk would only delay every capture that carries a DOM.

// The file is written while it has no name and linked in whole, so neither its final name nor
// any other ever shows it partial, and a process killed half-way leaves nothing behind.
std::optional<Error> writeUnnamedThenLink(int directory, UniqueFd file, const std::string& name,
                                                 std::string_view html, const std::string& finalPath) {
  if (!writeAll(file.get(), html)) return systemError("couldn't write " + finalPath);
  if (!linkUnnamedFile(file.get(), directory, name)) {
    return systemError("couldn't move the staged file into place as " + finalPath);
  }
  if (!file.close()) {  // some file systems report a failed write only here
    const int err = errno;
    ::unlinkat(directory, name.c_str(), 0);
    return systemError("couldn't write " + finalPath, err);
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

// "<UUID>.html", as stageHTML names them.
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
std::optional<Error> writeSideFile(int directory, const std::string& sideName, std::string_view html,
                                          const std::string& finalPath) {
  UniqueFd file(::openat(directory, sideName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (file.get() < 0) return systemError("couldn't create a file for " + finalPath);
  if (!writeAll(file.get(), html)) return systemError("couldn't write " + finalPath);
  if (!file.close()) return systemError("couldn't write " + finalPath);
  return std::nullopt;
}

// Where unnamed files are not offered: the final name only ever appears with the whole text
// behind it, as the text goes to a side file that is then renamed into place, and is removed
// again if anything on the way fails.
std::optional<Error> writeThroughSideFile(int directory, const std::string& name, std::string_view html,
                                                 const std::string& finalPath) {
  removeStaleSideFiles(directory, std::chrono::system_clock::now());
  const std::string sideName = sideNameFor(name);
  auto failed = writeSideFile(directory, sideName, html, finalPath);
  if (!failed && ::renameat(directory, sideName.c_str(), directory, name.c_str()) != 0) {
    failed = systemError("couldn't move the staged file into place as " + finalPath);
  }
  if (failed) ::unlinkat(directory, sideName.c_str(), 0);
  return failed;
}

std::optional<Error> writeStagedFile(int directory, const std::string& name, std::string_view html,
                                            const std::string& finalPath, StagingWrite method) {
  if (method == StagingWrite::UnnamedFileWhereOffered) {
    UnnamedFile unnamed = openUnnamedFile(directory, 0600);
    if (unnamed.status == UnnamedFile::Status::Opened) {
      return writeUnnamedThenLink(directory, UniqueFd(unnamed.fd), name, html, finalPath);
    }
    if (unnamed.status == UnnamedFile::Status::Failed) {
      return systemError("couldn't create a file for " + finalPath, unnamed.error);
    }
  }
  return writeThroughSideFile(directory, name, html, finalPath);
}

}  // namespace

Result<std::string> stageHTML(std::string_view html, const StagingLocation& location, StagingWrite method) {
  // The application reads the path from another working directory; only an absolute one works.
  if (!isAbsolute(location.baseDirectory)) {
    return Error{"the staging base directory \"" + location.baseDirectory + "\" is not an absolute path"};
  }
  std::string directoryPath = joinPath(location.baseDirectory, location.directoryName);
  auto directory = openStagingDirectory(directoryPath);
  if (!directory && isAbsolute(location.privateBaseDirectory)) {
    // Whoever took the name first keeps it; we stage in a folder of our own.
    Error shared = std::move(directory).takeError();
    directoryPath = joinPath(location.privateBaseDirectory, location.directoryName);
    directory = openStagingDirectory(directoryPath);
    if (!directory) return Error{shared.text + "; " + directory.error().text};
  }
  if (!directory) return std::move(directory).takeError();

  const auto uuid = randomUuidString();
  if (!uuid) return Error{"couldn't draw a random name for a file in " + directoryPath};
  const std::string name = *uuid + ".html";
  std::string path = joinPath(directoryPath, name);
  if (auto failed = writeStagedFile(directory->get(), name, html, path, method)) return std::move(*failed);
  return path;
}

std::optional<std::string> writeHTMLToTempFile(std::string_view html, const StagingLocation& location,
                                               const StagingFailureReporter& reportFailure, StagingWrite method) {
  auto staged = stageHTML(html, location, method);
  if (staged) return std::move(staged).value();
  if (reportFailure) reportFailure(staged.error().text);
  return std::nullopt;
}

void removeStagedFile(const std::string& path) { static_cast<void>(::unlink(path.c_str())); }

bool removeStagedFileOfOurs(const std::string& path) {
  const auto [folder, name] = splitPath(path);
  if (!isStagedFileName(name)) return false;
  const std::string_view folderName = baseName(folder);
  if (folderName != kHostStagingDirectoryName && folderName != kExtensionStagingDirectoryName) return false;
  // Opened without following a link at the folder; checked as staging checks it before writing.
  const UniqueFd directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!directory.valid() || ::fstat(directory.get(), &info) != 0 ||
      whyNotOurs(info, FileKind::Directory, Owners::Me) != Untrusted::Nothing) {
    return false;
  }
  // Nobody else can write the folder, so the name checked is the name removed.
  if (::fstatat(directory.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      whyNotOurs(info, FileKind::RegularFile, Owners::Me) != Untrusted::Nothing) {
    return false;
  }
  return ::unlinkat(directory.get(), name.c_str(), 0) == 0;
}

}  // namespace tessark
