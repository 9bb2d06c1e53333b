/*
 * Writes, reads and removes manifest files. Writing walks to the directory one component at a
 * time, creating what is missing, then fills a side file there and renames it over the target, so
 * a reader finds either the old manifest or the whole new one. Reading and removing share one
 * bounded reader that accepts regular files only, and removal goes ahead only when the parsed
 * content is recognised as this host's. Writing and removing work relative to an open directory
 * descriptor and refuse symbolic links at the last directory and at the file.
 */
#include "registration/manifest_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "common/file_descriptor.h"
#include "common/json_reader.h"
#include "common/file_paths.h"
#include "registration/host_manifest.h"

namespace tessark::registration {

namespace {

std::string systemError(std::string_view what, const std::string& path, int error) {
  return std::string(what) + " " + path + ": " + std::strerror(error);
}

// Empty components vanish, so "/etc//x/" gives "etc" and "x", and "/" gives none. The caller has
// to remember whether the path was absolute.
std::vector<std::string> pathComponents(const std::string& path) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

bool isSymbolicLinkAt(int directory, const std::string& name) {
  struct stat info {};
  return ::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

struct OpenedDirectory {
  UniqueFd fd;
  std::string error;
};

// Opens one step down from `parent`, creating it when missing. Only the last step refuses a
// symbolic link: links higher up (a home directory under /var/home, say) are the system's own.
OpenedDirectory openStep(int parent, const std::string& name, bool last, const std::string& shownPath) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (last ? O_NOFOLLOW : 0);
  int fd = ::openat(parent, name.c_str(), flags);
  bool created = false;
  if (fd < 0 && errno == ENOENT) {
    if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) {
      return {UniqueFd(), systemError("cannot create", shownPath, errno)};
    }
    created = true;
    fd = ::openat(parent, name.c_str(), flags);
  }
  if (fd < 0) {
    // Saved first, since the link check below makes a system call of its own. That check is needed
    // because errno alone doesn't tell: a link refused under O_DIRECTORY and O_NOFOLLOW may show
    // up as ELOOP or as ENOTDIR.
    const int error = errno;
    if (last && isSymbolicLinkAt(parent, name)) {
      return {UniqueFd(), shownPath + " is a symbolic link; refusing to write through it"};
    }
    return {UniqueFd(), systemError("cannot open", shownPath, error)};
  }
  // Against a restrictive umask: a system-wide manifest must stay readable by every user.
  if (created) ::fchmod(fd, 0755);
  return {UniqueFd(fd), {}};
}

OpenedDirectory openOrCreateDirectory(const std::string& path) {
  const std::vector<std::string> components = pathComponents(path);
  OpenedDirectory current{UniqueFd(::open(path.starts_with('/') ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)), {}};
  if (!current.fd.valid()) return {UniqueFd(), systemError("cannot open", path, errno)};
  // Grows with each step for the messages only: "/a/b" shows as "/a", then "/a/b", and the
  // relative "a/b" as "./a", then "./a/b".
  std::string shown = path.starts_with('/') ? "" : ".";
  for (std::size_t index = 0; index < components.size(); ++index) {
    shown += "/" + components[index];
    OpenedDirectory next = openStep(current.fd.get(), components[index], index + 1 == components.size(), shown);
    if (!next.fd.valid()) return next;
    current = std::move(next);
  }
  return current;
}

struct SideFile {
  UniqueFd fd;
  std::string name;
};

// A fresh file beside the target. O_EXCL|O_NOFOLLOW: whatever someone placed under a guessed
// name is never opened, let alone written through.
std::optional<SideFile> createSideFile(int directory, const std::string& fileName) {
  // Kept across calls, so one process doesn't repeat a name: process 4242 writing "x.json" tries
  // ".x.json.4242-1", then "-2". A leftover from an earlier process with the same id costs one
  // attempt, and any error but EEXIST ends the search at once.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = "." + fileName + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    const int fd = ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return SideFile{UniqueFd(fd), name};
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// Returns why the target may not be replaced, or nothing when it is a regular file or doesn't
// exist yet. The entry itself is inspected, not what a link points to, because the later rename
// would replace the link.
std::optional<std::string> refuseUnsuitableTarget(int directory, const std::string& fileName, const std::string& shownPath) {
  struct stat info {};
  if (::fstatat(directory, fileName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return systemError("cannot inspect", shownPath, errno);
  }
  if (S_ISLNK(info.st_mode)) return shownPath + " is a symbolic link; refusing to replace it";
  if (!S_ISREG(info.st_mode)) return shownPath + " is not a regular file; refusing to replace it";
  return std::nullopt;
}

// Returns the reason for a failure, so an empty result means success. The limit is tested after
// each chunk, which bounds `text` to kMaxManifestBytes plus one chunk even if the file keeps
// growing.
std::optional<std::string> readAll(int fd, std::string& text) {
  char chunk[8192];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::string(std::strerror(errno));
    if (got == 0) return std::nullopt;
    text.append(chunk, static_cast<std::size_t>(got));
    if (text.size() > kMaxManifestBytes) return std::string("too large");
  }
}

// A file opened without blocking on a FIFO, read whole if it is a regular manifest-sized file.
ManifestFile readOpenedManifest(int fd) {
  // `fd` comes straight from open or openat, so errno is still theirs. ELOOP means a link refused
  // by O_NOFOLLOW or a chain of links too long to follow.
  if (fd < 0) {
    if (errno == ENOENT) return {ManifestFileStatus::Absent, {}};
    return {errno == ELOOP ? ManifestFileStatus::NotAFile : ManifestFileStatus::Unreadable, {}};
  }
  UniqueFd file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {ManifestFileStatus::Unreadable, {}};
  if (!S_ISREG(info.st_mode)) return {ManifestFileStatus::NotAFile, {}};
  // Turns away an oversized file before reading any of it. One that grows past the limit after
  // this check is caught in readAll and reported as Unreadable instead.
  if (static_cast<std::size_t>(info.st_size) > kMaxManifestBytes) return {ManifestFileStatus::TooLarge, {}};
  ManifestFile manifest{ManifestFileStatus::Read, {}};
  if (readAll(fd, manifest.text)) return {ManifestFileStatus::Unreadable, {}};
  return manifest;
}

}  // namespace

std::optional<std::string> writeManifestFile(const std::string& directory, const std::string& fileName,
                                             std::string_view content) {
  const std::string target = joinPath(directory, fileName);
  OpenedDirectory opened = openOrCreateDirectory(directory);
  if (!opened.fd.valid()) return opened.error;
  const int dir = opened.fd.get();
  if (std::optional<std::string> refusal = refuseUnsuitableTarget(dir, fileName, target)) return refusal;

  std::optional<SideFile> side = createSideFile(dir, fileName);
  if (!side) return systemError("cannot create a file in", directory, errno);
  // The mode is set explicitly so that a restrictive umask can't hide a system-wide manifest.
  const bool complete = ::fchmod(side->fd.get(), 0644) == 0 && writeAll(side->fd.get(), content) &&
                        ::fsync(side->fd.get()) == 0;
  // Taken before close and unlinkat, either of which could overwrite it.
  const int writeError = errno;
  static_cast<void>(side->fd.close());
  if (!complete) {
    ::unlinkat(dir, side->name.c_str(), 0);
    return systemError("cannot write", joinPath(directory, side->name), writeError);
  }
  // Comes after the fsync of the content: renamed earlier, the target could be left empty or cut
  // short by a crash. Both names are in the same directory, so the rename never crosses file
  // systems.
  if (::renameat(dir, side->name.c_str(), dir, fileName.c_str()) != 0) {
    const int renameError = errno;
    ::unlinkat(dir, side->name.c_str(), 0);
    return systemError("cannot put in place", target, renameError);
  }
  ::fsync(dir);  // makes the rename itself durable
  return std::nullopt;
}

// Follows symbolic links, unlike the open in removeOurManifest, so a linked manifest can be read
// here but not removed there.
ManifestFile readManifestFile(const std::string& path) {
  return readOpenedManifest(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

Removal removeOurManifest(const std::string& directory, const std::string& fileName, std::string_view hostName) {
  const std::string target = joinPath(directory, fileName);
  UniqueFd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.valid()) {
    // Without the directory there can be no manifest either, so this counts as Absent and not as a
    // failure.
    if (errno == ENOENT) return {RemovalStatus::Absent, {}};
    if (errno == ELOOP || errno == ENOTDIR) {
      return {RemovalStatus::NotOurs, directory + " is a symbolic link or not a directory"};
    }
    return {RemovalStatus::Failed, systemError("cannot open", directory, errno)};
  }
  const ManifestFile manifest = readOpenedManifest(
      ::openat(dir.get(), fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  switch (manifest.status) {
    case ManifestFileStatus::Absent: return {RemovalStatus::Absent, {}};
    case ManifestFileStatus::NotAFile: return {RemovalStatus::NotOurs, target + " is not a regular file"};
    case ManifestFileStatus::TooLarge: return {RemovalStatus::NotOurs, target + " is too large to be a manifest"};
    case ManifestFileStatus::Unreadable: return {RemovalStatus::Failed, "cannot read " + target};
    case ManifestFileStatus::Read: break;
  }
  const std::optional<JsonValue> parsed = parseJson(manifest.text);
  // Text that isn't JSON, JSON that isn't an object and a manifest not recognised for `hostName`
  // all end the same way: the file stays where it is.
  if (!parsed || !parsed->isObject() || !isOurManifest(*parsed->object(), hostName)) {
    return {RemovalStatus::NotOurs, target + " was not written by registering " + std::string(hostName)};
  }
  if (::unlinkat(dir.get(), fileName.c_str(), 0) != 0) {
    return {RemovalStatus::Failed, systemError("cannot remove", target, errno)};
  }
  return {RemovalStatus::Removed, {}};
}

}  // namespace tessark::registration
