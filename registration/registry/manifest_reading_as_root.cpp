/*
 * Decides what root may read of a manifest before the file is opened. The path is walked to its
 * folder, the folder's ownership and mode settle whether links are followed, and the entry is then
 * inspected under that rule. The caller gets either a finished outcome or the folder, name, link
 * rule and expected identity to open the file with. A separate check accepts a program only if
 * root alone controls it and its resolved name is ours.
 */
#include "registration/registry/manifest_reading_as_root.h"

#include <cerrno>
#include <utility>

#include "common/error.h"
#include "common/file_paths.h"
#include "posix/accounts.h"
#include "registration/registry/host_manifest.h"

namespace tessark::registration {

namespace {

ManifestFile withStatus(ManifestFileStatus status, std::string detail = {}) {
  return {status, {}, std::move(detail), {}, false, {}};
}

ManifestFile refused(std::string detail) { return withStatus(ManifestFileStatus::Refused, std::move(detail)); }

// Why the file `before` describes is not read, or nothing when it may be.
std::optional<ManifestFile> refusalOf(const std::string& path, const FileFacts& before,
                                      const std::optional<Owner>& foreign) {
  // Without a foreign owner, links are refused only where others can write to the folder, hence
  // the two wordings.
  if (before.isSymbolicLink()) {
    return refused(path + " is a symbolic link in a folder " +
                   (foreign ? "of " + describedAccount(foreign->uid) : std::string("that others can write to")) +
                   "; running as root, the doctor does not follow it");
  }
  if (!before.isRegularFile()) return withStatus(ManifestFileStatus::NotAFile, path + " is not a regular file");
  // A hard link keeps the owner of its file: in a folder of uid 1000, one to a file of root's
  // shows owner 0 and is refused.
  if (foreign && before.owner != foreign->uid) {
    return refused(path + " is owned by " + describedAccount(before.owner) + ", not by " +
                   describedAccount(foreign->uid) +
                   " whose folder it is in; running as root, the doctor does not read it");
  }
  return std::nullopt;
}

}  // namespace

ManifestReadingAsRoot manifestReadingAsRoot(const std::string& path, const FileFactsSource& files) {
  const SplitPath split = splitPath(path);
  ManifestReadingAsRoot reading;
  reading.name = split.name;
  reading.walked = walkToFolder(split.folder,
                                Walk{.asRoot = true,
                                     .refuseLastLink = false,
                                     .linkRefusal = "running as root, the doctor does not follow "
                                                    "links in another user's folders"},
                                files);
  const WalkedFolder& walked = reading.walked;
  if (!walked.folder) {
    // A missing folder simply means no manifest, while ELOOP means the walk stopped at a link,
    // which is a refusal and not a read error.
    if (walked.errorNumber == ENOENT) reading.outcome = withStatus(ManifestFileStatus::Absent);
    else if (walked.errorNumber == ELOOP) reading.outcome = refused(walked.error);
    else reading.outcome = withStatus(ManifestFileStatus::Unreadable, walked.error);
    return reading;
  }
  const FactsOrError folder = walked.folder->facts();
  // A link in a folder of root's that others may write to (/tmp) may be anyone's, too.
  const bool othersWrite = folder.facts && folder.facts->othersMayWrite();
  // A root folder with mode 0755 gives Follow; /tmp, root's but with mode 1777, gives Refuse, as
  // does anything below another user's folder.
  reading.links = !walked.owner && !othersWrite ? Links::Follow : Links::Refuse;
  // Looks under the same link rule the caller opens with. Otherwise `expected` could describe a
  // link while the open reached its target, and the two would never match.
  const FactsOrError before = walked.folder->entryFacts(split.name, reading.links);
  if (!before.facts) {
    reading.outcome = before.error == ENOENT ? withStatus(ManifestFileStatus::Absent)
                                             : withStatus(ManifestFileStatus::Unreadable,
                                                          systemError("cannot inspect " + path, before.error).text);
    return reading;
  }
  if (folder.facts) reading.owners = ManifestOwners{before.facts->owner, folder.facts->owner, othersWrite};
  reading.expected = *before.facts;
  reading.outcome = refusalOf(path, reading.expected, walked.owner);
  // refusalOf leaves the owners out, and the caller returns an outcome as it stands, so they are
  // added here.
  if (reading.outcome) reading.outcome->owners = reading.owners;
  return reading;
}

Result<std::string> rootOnlyProgram(const std::string& program, const FileFactsSource& files) {
  Result<std::string> checked = rootOnlyFile(program, files);
  if (!checked) return checked;
  // Judges the resolved name: a link called TessarkNativeHost that leads to /opt/other/tool is
  // checked as "tool" and turned down, with the message naming both paths.
  if (!isOurProgramName(baseName(*checked))) {
    const std::string leadsTo = *checked == program ? "" : " (it leads to " + *checked + ")";
    return Error{program + leadsTo + " is not TessarkNativeHost or TessarkExtension"};
  }
  return checked;
}

}  // namespace tessark::registration
