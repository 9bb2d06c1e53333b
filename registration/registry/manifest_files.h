#pragma once

// Manifest files on disk. The system-wide manifest directories are shared by every program
// registered there, so nothing here writes through a symbolic link or removes a file it did not
// recognise as one of ours.

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "common/error.h"

namespace tessark::registration {

// Browsers read manifests of a few hundred bytes; anything past this is not one.
inline constexpr std::size_t kMaxManifestBytes = 1u << 20;

// Writes `content` as `directory`/`fileName` so that a reader sees either the old file or the
// whole new one: into a side file created exclusively (never through a link) in the same
// directory, flushed, then renamed over the target. Missing directories are created, readable
// by everyone (browsers read system-wide manifests as any user). Refuses when `directory` itself
// or the target is a symbolic link, or the target is not a regular file. `asRoot` (the process
// runs as root): below a folder owned by another user (a home) it also refuses a link at any
// step, and gives what it creates there, folders and manifest, to that folder's owner (see
// walkToFolder). Absent when the file is in place.
std::optional<Error> writeManifestFile(const std::string& directory, const std::string& fileName,
                                       std::string_view content, bool asRoot);

enum class ManifestFileStatus {
  Read,
  Absent,
  NotAFile,
  TooLarge,
  Unreadable,
  Refused,  // left unread, as root, for the reason in `detail`
};

// As root: whose the manifest is and whose the folder it is in, as the reading found them.
struct ManifestOwners {
  uid_t file = 0;  // the entry itself, a link not followed
  uid_t folder = 0;
  bool othersMayWriteFolder = false;
};

struct ManifestFile {
  ManifestFileStatus status = ManifestFileStatus::Absent;
  std::string text;
  std::string detail;                    // why it was not read, for people, where there is more to say
  std::optional<ManifestOwners> owners;  // as root, when the manifest was there to look at
  // As root, of a manifest opened: whether root alone can change the file that was read and every
  // folder above it, and if not, why not. Judged by the descriptors the reading held, never by
  // looking the path up again.
  bool rootsAlone = false;
  std::string whyNotRootsAlone;
};

// Reads a manifest the way a browser does, following symbolic links, and never opens what is not
// a regular file (a FIFO would hang the reader, a device may act on being opened). `asRoot`: the
// folders are walked as for writing, and only what root's rules allow is read (see
// manifestReadingAsRoot).
ManifestFile readManifestFile(const std::string& path, bool asRoot);

enum class RemovalStatus {
  Removed,
  Absent,
  NotOurs,
  OtherProgram,  // ours, but naming a program other than those asked about: another installation's
  Failed,
};

struct Removal {
  RemovalStatus status = RemovalStatus::Absent;
  std::string detail;  // why a file was left, or what failed; for OtherProgram, the "path" it names
};

// Removes `directory`/`fileName` only when it is a regular file (not a link) holding a manifest
// that registering `hostName` wrote (see isOurManifest) and, when `onlyHostPaths` is not empty,
// whose "path" is one of those programs: the same file while both exist, else the same path once
// links are resolved. `directory` is reached as for writing, so run as root
// (`asRoot`) no link of another user's leads it elsewhere.
Removal removeOurManifest(const std::string& directory, const std::string& fileName, std::string_view hostName,
                          bool asRoot, const std::vector<std::string>& onlyHostPaths = {});

}  // namespace tessark::registration
