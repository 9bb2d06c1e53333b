/*
 * Writes, reads and removes host manifests. Writing and removal reach the folder once through
 * walkToFolder and then work by name under its descriptor, so the check and the change act on the
 * same folder. An ordinary read opens the path directly; a read as root first lets
 * manifestReadingAsRoot decide, then opens only the file that decision was about. What gets opened
 * goes through readOpenedManifest, which turns a failed open or an unsuitable file into a status.
 */
#include "registration/registry/manifest_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "posix/file_descriptor.h"
#include "common/json_reader.h"
#include "common/file_paths.h"
#include "registration/registry/host_manifest.h"
#include "registration/file_walk/confined_walk.h"
#include "registration/file_walk/file_facts.h"
#include "registration/registry/manifest_reading_as_root.h"
#include "registration/file_walk/program_ownership.h"

namespace tessark::registration {

namespace {

// Keeps the name with the descriptor because renameat and unlinkat work on names: the descriptor
// alone could neither put the file in place nor clean it up.
struct SideFile {
  UniqueFd fd;
  std::string name;
};

// A fresh file beside the target. O_EXCL|O_NOFOLLOW: whatever someone placed under a guessed
// name is never opened, let alone written through.
std::optional<SideFile> createSideFile(int directory, const std::string& fileName) {
  // Runs on across calls, so a later write in this process starts from a new number, while the pid
  // keeps processes apart. For "a.json" in process 4021 the first try is ".a.json.4021-1"; if that
  // exists, the next is ".a.json.4021-2".
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = "." + fileName + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    const int fd = ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return SideFile{UniqueFd(fd), name};
    // Only a taken name is cured by another name. Any other error ends the loop, and the caller
    // takes its message from errno.
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// Absent means the write may go ahead, which includes a target that does not exist yet. The entry
// itself is inspected, since renameat would replace a link rather than follow it and the link
// would be lost without a word.
std::optional<Error> refuseUnsuitableTarget(int directory, const std::string& fileName, const std::string& shownPath) {
  struct stat info {};
  if (::fstatat(directory, fileName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return systemError("cannot inspect " + shownPath, errno);
  }
  if (S_ISLNK(info.st_mode)) return Error{shownPath + " is a symbolic link; refusing to replace it"};
  if (!S_ISREG(info.st_mode)) return Error{shownPath + " is not a regular file; refusing to replace it"};
  return std::nullopt;
}

// Whether a manifest's "path" and a program asked about are one file. By spelling they may differ
// and still be one (/bin/X on a merged /usr is /usr/bin/X), so the file decides while both are
// there; once one is gone, where each path leads with its links resolved.
bool sameProgram(const std::string& named, const std::string& asked) {
  // stat follows links, so two spellings of one file agree here. Both numbers are needed, as inode
  // numbers are unique only within one device.
  struct stat namedFile {};
  struct stat askedFile {};
  if (::stat(named.c_str(), &namedFile) == 0 && ::stat(asked.c_str(), &askedFile) == 0) {
    return namedFile.st_dev == askedFile.st_dev && namedFile.st_ino == askedFile.st_ino;
  }
  std::error_code namedError;
  std::error_code askedError;
  // weakly_canonical resolves the part of the path that exists and keeps the rest, so it works for
  // a deleted program: with /bin a link to /usr/bin, a missing /bin/X still becomes /usr/bin/X. An
  // error on either side counts as different programs.
  const std::filesystem::path namedPath = std::filesystem::weakly_canonical(named, namedError);
  const std::filesystem::path askedPath = std::filesystem::weakly_canonical(asked, askedError);
  return !namedError && !askedError && namedPath == askedPath;
}

bool namesOneOf(std::string_view named, const std::vector<std::string>& programs) {
  return std::any_of(programs.begin(), programs.end(),
                     [named = std::string(named)](const std::string& program) { return sameProgram(named, program); });
}

// Filled by position: status, text, detail, owners, rootsAlone, whyNotRootsAlone. Changing the
// order of ManifestFile's fields means changing this too.
ManifestFile withStatus(ManifestFileStatus status, std::string detail = {}) {
  return {status, {}, std::move(detail), {}, false, {}};
}

// A file opened without blocking on a FIFO, read whole if it is a regular manifest-sized file.
ManifestFile readOpenedManifest(int fd) {
  // Reads the errno of the caller's open, so nothing that may set errno can come between that open
  // and this call.
  if (fd < 0) {
    if (errno == ENOENT) return withStatus(ManifestFileStatus::Absent);
    // With O_NOFOLLOW, ELOOP means the last step is a symbolic link, which is reported as not a
    // file rather than as a read failure.
    return withStatus(errno == ELOOP ? ManifestFileStatus::NotAFile : ManifestFileStatus::Unreadable);
  }
  // Takes over the descriptor; callers must not close it afterwards.
  UniqueFd file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return withStatus(ManifestFileStatus::Unreadable);
  if (!S_ISREG(info.st_mode)) return withStatus(ManifestFileStatus::NotAFile);
  // Exactly 1048576 bytes still pass. The limit is given to readToEnd as well, because the file
  // can grow after this look at its size.
  if (static_cast<std::size_t>(info.st_size) > kMaxManifestBytes) return withStatus(ManifestFileStatus::TooLarge);
  ManifestFile manifest = withStatus(ManifestFileStatus::Read);
  if (!readToEnd(fd, manifest.text, kMaxManifestBytes)) return withStatus(ManifestFileStatus::Unreadable);
  return manifest;
}

// Reads what root's rules allowed, checking that the file opened is the one they looked at.
ManifestFile readManifestFileAsRoot(const std::string& path) {
  ManifestReadingAsRoot reading = manifestReadingAsRoot(path, systemFileFacts());
  // Must come before the openat below: when the walk failed there is an outcome but no folder to
  // take a descriptor from.
  if (reading.outcome) return std::move(*reading.outcome);
  const int fd = ::openat(reading.walked.folder->descriptor(), reading.name.c_str(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | (reading.links == Links::Refuse ? O_NOFOLLOW : 0));
  // Filled only when the open succeeded, and while the descriptor is still open; the ownership
  // check below relies on it.
  struct stat after {};
  ManifestFile result;
  if (fd >= 0 &&
      (::fstat(fd, &after) != 0 || after.st_dev != reading.expected.device || after.st_ino != reading.expected.inode)) {
    ::close(fd);
    result = withStatus(ManifestFileStatus::Unreadable, path + " changed while it was read");
  } else {
    result = readOpenedManifest(fd);
  }
  // The descriptor is closed by now and its number serves only to tell that the open succeeded, so
  // the judging uses the facts in `after`. A file that was swapped is Unreadable and is not
  // judged.
  if (fd >= 0 && result.status != ManifestFileStatus::Unreadable) {
    const FileFacts read{after.st_uid, after.st_gid, after.st_mode, after.st_nlink, after.st_dev, after.st_ino};
    const Result<std::string> judged = rootOnlyOpenedFile(path, read, *reading.walked.folder);
    result.rootsAlone = judged.ok();
    if (!judged) result.whyNotRootsAlone = judged.error().text;
  }
  result.owners = reading.owners;
  return result;
}

}  // namespace

std::optional<Error> writeManifestFile(const std::string& directory, const std::string& fileName,
                                       std::string_view content, bool asRoot) {
  const std::string target = joinPath(directory, fileName);
  // Has to live until the function returns, since `dir` only borrows its descriptor.
  const WalkedFolder opened = walkToFolder(directory, Walk{.asRoot = asRoot, .create = true}, systemFileFacts());
  if (!opened.folder) return Error{opened.error};
  const int dir = opened.folder->descriptor();
  // Comes before the side file is created, so a refusal leaves nothing behind in the folder.
  if (std::optional<Error> refusal = refuseUnsuitableTarget(dir, fileName, target)) return refusal;

  std::optional<SideFile> side = createSideFile(dir, fileName);
  if (!side) return systemError("cannot create a file in " + directory, errno);
  // The mode is set explicitly so that a restrictive umask can't hide a system-wide manifest.
  const bool complete = ::fchmod(side->fd.get(), 0644) == 0 &&
                        (!opened.owner || ::fchown(side->fd.get(), opened.owner->uid, opened.owner->gid) == 0) &&
                        writeAll(side->fd.get(), content) && ::fsync(side->fd.get()) == 0;
  // The chain above stops at its first failure, so errno belongs to that step. It is saved because
  // close and unlinkat may overwrite it.
  const int writeError = errno;
  static_cast<void>(side->fd.close());
  if (!complete) {
    ::unlinkat(dir, side->name.c_str(), 0);
    return systemError("cannot write " + joinPath(directory, side->name), writeError);
  }
  // Reached only once the content is complete and flushed, so the target's name never leads to a
  // half-written file.
  if (::renameat(dir, side->name.c_str(), dir, fileName.c_str()) != 0) {
    const int renameError = errno;
    ::unlinkat(dir, side->name.c_str(), 0);
    return systemError("cannot put in place " + target, renameError);
  }
  ::fsync(dir);  // makes the rename itself durable
  return std::nullopt;
}

ManifestFile readManifestFile(const std::string& path, bool asRoot) {
  if (asRoot) return readManifestFileAsRoot(path);
  return readOpenedManifest(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

Removal removeOurManifest(const std::string& directory, const std::string& fileName, std::string_view hostName,
                          bool asRoot, const std::vector<std::string>& onlyHostPaths) {
  const std::string target = joinPath(directory, fileName);
  const WalkedFolder opened = walkToFolder(directory, Walk{.asRoot = asRoot}, systemFileFacts());
  if (!opened.folder) {
    if (opened.errorNumber == ENOENT) return {RemovalStatus::Absent, {}};
    // Reported as NotOurs, not Failed: the folder was left alone on purpose, and the detail says
    // why.
    if (opened.errorNumber == ELOOP || opened.errorNumber == ENOTDIR) {
      return {RemovalStatus::NotOurs, directory + " is or passes through a symbolic link, or is not a directory"};
    }
    return {RemovalStatus::Failed, opened.error};
  }
  // A link under this name makes openat fail with ELOOP, which becomes NotAFile and then NotOurs,
  // so the link stays where it is.
  const ManifestFile manifest = readOpenedManifest(
      ::openat(opened.folder->descriptor(), fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  switch (manifest.status) {
    case ManifestFileStatus::Absent: return {RemovalStatus::Absent, {}};
    case ManifestFileStatus::NotAFile: return {RemovalStatus::NotOurs, target + " is not a regular file"};
    case ManifestFileStatus::TooLarge: return {RemovalStatus::NotOurs, target + " is too large to be a manifest"};
    case ManifestFileStatus::Unreadable: return {RemovalStatus::Failed, "cannot read " + target};
    case ManifestFileStatus::Refused: return {RemovalStatus::NotOurs, target + " " + manifest.detail};
    case ManifestFileStatus::Read: break;
  }
  const std::optional<JsonValue> parsed = parseJson(manifest.text);
  // The order matters: the object is only dereferenced once parsing succeeded and gave an object.
  // Text that is not JSON counts as somebody else's file and is kept.
  if (!parsed || !parsed->isObject() || !isOurManifest(*parsed->object(), hostName)) {
    return {RemovalStatus::NotOurs, target + " was not written by registering " + std::string(hostName)};
  }
  const std::string_view named = textMember(*parsed->object(), "path");
  // With an empty list any manifest of ours for this host goes, whatever program it names.
  if (!onlyHostPaths.empty() && !namesOneOf(named, onlyHostPaths)) {
    return {RemovalStatus::OtherProgram, std::string(named)};
  }
  if (::unlinkat(opened.folder->descriptor(), fileName.c_str(), 0) != 0) {
    return {RemovalStatus::Failed, systemError("cannot remove " + target, errno).text};
  }
  return {RemovalStatus::Removed, {}};
}

}  // namespace tessark::registration
