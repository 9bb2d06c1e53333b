#include "registration/registry/manifest_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "posix/file_descriptor.h"
#include "common/json_reader.h"
#include "common/file_paths.h"
#include "registration/registry/host_manifest.h"
#include "registration/root_policy/program_ownership.h"

namespace tessark::registration {

namespace {

std::string systemError(std::string_view what, const std::string& path, int error) {
  return std::string(what) + " " + path + ": " + std::strerror(error);
}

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

// Who gets what root creates below a folder that belongs to another user.
struct Owner {
  uid_t uid = 0;
  gid_t gid = 0;
};

struct OpenedDirectory {
  UniqueFd fd;
  std::string error;
  int errorNumber = 0;         // when it could not be opened
  std::optional<Owner> owner;  // running as root below another user's folder: that user
};

// Root writing into a user's folders (register --home, sudo -E keeping XDG_CONFIG_HOME) must
// not follow that user's links: one to a system folder would make root write there. So once the
// walk has entered a folder owned by someone other than root, every further step refuses a link,
// and what root creates there is given to that folder's owner, as if the user had made it.
std::optional<Owner> foreignOwner(int fd) {
  if (::geteuid() != 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_uid == 0) return std::nullopt;
  return Owner{info.st_uid, info.st_gid};
}

OpenedDirectory failed(std::string error, int errorNumber) { return {UniqueFd(), std::move(error), errorNumber, {}}; }

// How a walk treats the folders it goes through.
struct Walk {
  bool create = false;          // makes what is missing
  bool refuseLastLink = true;   // a writer never writes through a linked folder; a reader may read one of root's
  std::string_view linkRefusal = "refusing to write through it";
};

// Opens one step down from `parent`, creating it when asked and missing. Links higher up (a
// home directory under /var/home, say) are the system's own, so only the last step (when
// writing), and every step below another user's folder, refuses one.
OpenedDirectory openStep(const OpenedDirectory& parent, const std::string& name, bool last, const Walk& walk,
                         const std::string& shownPath) {
  const bool create = walk.create;
  const bool refuseLink = (last && walk.refuseLastLink) || parent.owner.has_value();
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (refuseLink ? O_NOFOLLOW : 0);
  int fd = ::openat(parent.fd.get(), name.c_str(), flags);
  bool created = false;
  if (fd < 0 && errno == ENOENT && create) {
    created = ::mkdirat(parent.fd.get(), name.c_str(), 0755) == 0;
    if (!created && errno != EEXIST) return failed(systemError("cannot create", shownPath, errno), errno);
    fd = ::openat(parent.fd.get(), name.c_str(), flags);
  }
  if (fd < 0) {
    const int error = errno;
    if (refuseLink && isSymbolicLinkAt(parent.fd.get(), name)) {
      return failed(shownPath + " is a symbolic link; " + std::string(walk.linkRefusal), ELOOP);
    }
    return failed(systemError("cannot open", shownPath, error), error);
  }
  OpenedDirectory opened{UniqueFd(fd), {}, 0, parent.owner};
  struct stat info {};
  // Whoever won a race to create it keeps it as they made it.
  if (created && ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid()) {
    // Against a restrictive umask: a system-wide manifest must stay readable by every user.
    ::fchmod(fd, 0755);
    if (opened.owner && ::fchown(fd, opened.owner->uid, opened.owner->gid) != 0) {
      return failed(systemError("cannot give to its owner", shownPath, errno), errno);
    }
  }
  if (!opened.owner) opened.owner = foreignOwner(fd);
  return opened;
}

// Walks down to `path` one directory at a time, each opened relative to the one before, so that
// what was checked is what is used.
OpenedDirectory openDirectory(const std::string& path, const Walk& walk) {
  const std::vector<std::string> components = pathComponents(path);
  OpenedDirectory current{UniqueFd(::open(path.starts_with('/') ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)), {}, 0, {}};
  if (!current.fd.valid()) return failed(systemError("cannot open", path, errno), errno);
  current.owner = foreignOwner(current.fd.get());
  std::string shown = path.starts_with('/') ? "" : ".";
  for (std::size_t index = 0; index < components.size(); ++index) {
    shown += "/" + components[index];
    OpenedDirectory next = openStep(current, components[index], index + 1 == components.size(), walk, shown);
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
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = "." + fileName + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    const int fd = ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return SideFile{UniqueFd(fd), name};
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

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

ManifestFile withStatus(ManifestFileStatus status, std::string detail = {}) {
  return {status, {}, std::move(detail), {}};
}

// A file opened without blocking on a FIFO, read whole if it is a regular manifest-sized file.
ManifestFile readOpenedManifest(int fd) {
  if (fd < 0) {
    if (errno == ENOENT) return withStatus(ManifestFileStatus::Absent);
    return withStatus(errno == ELOOP ? ManifestFileStatus::NotAFile : ManifestFileStatus::Unreadable);
  }
  UniqueFd file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return withStatus(ManifestFileStatus::Unreadable);
  if (!S_ISREG(info.st_mode)) return withStatus(ManifestFileStatus::NotAFile);
  if (static_cast<std::size_t>(info.st_size) > kMaxManifestBytes) return withStatus(ManifestFileStatus::TooLarge);
  ManifestFile manifest = withStatus(ManifestFileStatus::Read);
  if (readAll(fd, manifest.text)) return withStatus(ManifestFileStatus::Unreadable);
  return manifest;
}

ManifestFile refused(std::string detail) { return withStatus(ManifestFileStatus::Refused, std::move(detail)); }

// Root reading a manifest: what is in a folder of root's is read as a browser reads it (links
// there are root's own); below another user's folder, only a regular file of theirs, and
// nothing through a link. Looked at before it is opened, so no FIFO or device is ever opened,
// and looked at again once open, in case it was swapped in between.
ManifestFile readManifestFileAsRoot(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const OpenedDirectory opened =
      openDirectory(directory, Walk{.refuseLastLink = false, .linkRefusal = "running as root, the doctor does not "
                                                                            "follow links in another user's folders"});
  if (!opened.fd.valid()) {
    if (opened.errorNumber == ENOENT) return withStatus(ManifestFileStatus::Absent);
    if (opened.errorNumber == ELOOP) return refused(opened.error);
    return withStatus(ManifestFileStatus::Unreadable, opened.error);
  }
  const int dir = opened.fd.get();
  struct stat folder {};
  const std::optional<uid_t> folderOwner =
      ::fstat(dir, &folder) == 0 ? std::optional<uid_t>(folder.st_uid) : std::nullopt;
  const std::optional<Owner> foreign = opened.owner;
  // A link in a folder of root's that others may write to (/tmp) may be anyone's, too.
  const bool othersWrite = folderOwner && (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  const bool followLink = !foreign && !othersWrite;
  struct stat before {};
  if (::fstatat(dir, name.c_str(), &before, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return withStatus(ManifestFileStatus::Absent);
    return withStatus(ManifestFileStatus::Unreadable, systemError("cannot inspect", path, errno));
  }
  ManifestFile result;
  if (S_ISLNK(before.st_mode)) {
    result = refused(path + " is a symbolic link in a folder " +
                     (foreign ? "of " + ownerName(foreign->uid) : std::string("that others can write to")) +
                     "; running as root, the doctor does not follow it");
  } else if (!S_ISREG(before.st_mode)) {
    result = withStatus(ManifestFileStatus::NotAFile, path + " is not a regular file");
  } else if (foreign && before.st_uid != foreign->uid) {
    result = refused(path + " is owned by " + ownerName(before.st_uid) + ", not by " + ownerName(foreign->uid) +
                     " whose folder it is in; running as root, the doctor does not read it");
  } else {
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    struct stat after {};
    if (fd >= 0 && (::fstat(fd, &after) != 0 || after.st_dev != before.st_dev || after.st_ino != before.st_ino)) {
      ::close(fd);
      result = withStatus(ManifestFileStatus::Unreadable, path + " changed while it was read");
    } else {
      result = readOpenedManifest(fd);
    }
  }
  result.folderOwner = folderOwner;
  return result;
}

}  // namespace

std::optional<std::string> writeManifestFile(const std::string& directory, const std::string& fileName,
                                             std::string_view content) {
  const std::string target = joinPath(directory, fileName);
  OpenedDirectory opened = openDirectory(directory, Walk{.create = true});
  if (!opened.fd.valid()) return opened.error;
  const int dir = opened.fd.get();
  if (std::optional<std::string> refusal = refuseUnsuitableTarget(dir, fileName, target)) return refusal;

  std::optional<SideFile> side = createSideFile(dir, fileName);
  if (!side) return systemError("cannot create a file in", directory, errno);
  // The mode is set explicitly so that a restrictive umask can't hide a system-wide manifest.
  const bool complete = ::fchmod(side->fd.get(), 0644) == 0 &&
                        (!opened.owner || ::fchown(side->fd.get(), opened.owner->uid, opened.owner->gid) == 0) &&
                        writeAll(side->fd.get(), content) && ::fsync(side->fd.get()) == 0;
  const int writeError = errno;
  static_cast<void>(side->fd.close());
  if (!complete) {
    ::unlinkat(dir, side->name.c_str(), 0);
    return systemError("cannot write", joinPath(directory, side->name), writeError);
  }
  if (::renameat(dir, side->name.c_str(), dir, fileName.c_str()) != 0) {
    const int renameError = errno;
    ::unlinkat(dir, side->name.c_str(), 0);
    return systemError("cannot put in place", target, renameError);
  }
  ::fsync(dir);  // makes the rename itself durable
  return std::nullopt;
}

ManifestFile readManifestFile(const std::string& path) {
  if (::geteuid() == 0) return readManifestFileAsRoot(path);
  return readOpenedManifest(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

Removal removeOurManifest(const std::string& directory, const std::string& fileName, std::string_view hostName,
                          const std::vector<std::string>& onlyHostPaths) {
  const std::string target = joinPath(directory, fileName);
  const OpenedDirectory opened = openDirectory(directory, Walk{});
  const UniqueFd& dir = opened.fd;
  if (!dir.valid()) {
    if (opened.errorNumber == ENOENT) return {RemovalStatus::Absent, {}};
    if (opened.errorNumber == ELOOP || opened.errorNumber == ENOTDIR) {
      return {RemovalStatus::NotOurs, directory + " is or passes through a symbolic link, or is not a directory"};
    }
    return {RemovalStatus::Failed, opened.error};
  }
  const ManifestFile manifest = readOpenedManifest(
      ::openat(dir.get(), fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  switch (manifest.status) {
    case ManifestFileStatus::Absent: return {RemovalStatus::Absent, {}};
    case ManifestFileStatus::NotAFile: return {RemovalStatus::NotOurs, target + " is not a regular file"};
    case ManifestFileStatus::TooLarge: return {RemovalStatus::NotOurs, target + " is too large to be a manifest"};
    case ManifestFileStatus::Unreadable: return {RemovalStatus::Failed, "cannot read " + target};
    case ManifestFileStatus::Refused: return {RemovalStatus::NotOurs, target + " " + manifest.detail};
    case ManifestFileStatus::Read: break;
  }
  const std::optional<JsonValue> parsed = parseJson(manifest.text);
  if (!parsed || !parsed->isObject() || !isOurManifest(*parsed->object(), hostName)) {
    return {RemovalStatus::NotOurs, target + " was not written by registering " + std::string(hostName)};
  }
  const std::string_view named = textMember(*parsed->object(), "path");
  if (!onlyHostPaths.empty() && std::find(onlyHostPaths.begin(), onlyHostPaths.end(), named) == onlyHostPaths.end()) {
    return {RemovalStatus::OtherProgram, std::string(named)};
  }
  if (::unlinkat(dir.get(), fileName.c_str(), 0) != 0) {
    return {RemovalStatus::Failed, systemError("cannot remove", target, errno)};
  }
  return {RemovalStatus::Removed, {}};
}

}  // namespace tessark::registration
