#include "registration/file_walk/program_ownership.h"

#include <string_view>

#include "common/error.h"
#include "common/file_paths.h"
#include "posix/accounts.h"

namespace tessark::registration {

namespace {

Error failedCall(const std::string& path, std::string_view what, int error) {
  return systemError(path + " " + std::string(what), error);
}

std::optional<Error> changeableByOthers(const std::string& path, const FileFacts& facts, bool directory) {
  if (directory ? !facts.isDirectory() : !facts.isRegularFile()) {
    return Error{path + (directory ? " is not a directory" : " is not a regular file")};
  }
  if (facts.owner != 0) return Error{path + " is owned by " + describedAccount(facts.owner) + ", not by root"};
  // In a sticky folder of root's (/tmp), others may add entries but neither rename nor remove
  // root's, and every entry on the path below it is checked to be root's in turn.
  const bool stickyFolder = directory && facts.isSticky();
  if (facts.othersMayWrite() && !stickyFolder) return Error{path + " is writable by users other than root"};
  return std::nullopt;
}

std::optional<Error> directoryChangeableByOthers(const std::string& path, const FileFactsSource& files) {
  const FactsOrError folder = files.linkFacts(path);
  if (!folder.facts) return failedCall(path, "cannot be inspected", folder.error);
  return changeableByOthers(path, *folder.facts, true);
}

// The folder of a resolved path, which is absolute: "/" above "/" itself.
std::string parentOf(const std::string& path) { return path == "/" ? "/" : splitPath(path).folder; }

// The file itself, as opened: no link is followed at the last step (the path is resolved
// already, so one there was put in since), and no FIFO is waited on.
std::optional<Error> openedFileChangeableByOthers(const std::string& path, const FileFactsSource& files) {
  const FactsOrError file = files.openedFacts(path);
  if (!file.facts) return failedCall(path, "cannot be opened", file.error);
  return changeableByOthers(path, *file.facts, false);
}

// A folder anyone may add to can hold a hard link to any file of root's; the link is root's
// file, with root's owner and mode, and nothing about it tells it apart from one root put there.
bool othersCanAddTo(const std::string& folder, const FileFactsSource& files) {
  const FactsOrError facts = files.linkFacts(folder);
  return facts.facts && facts.facts->isDirectory() && facts.facts->isSticky() && facts.facts->othersMayWrite();
}

}  // namespace

Result<std::string> rootOnlyFile(const std::string& original, const FileFactsSource& files) {
  const ResolvedPath resolved = files.resolve(original);
  if (resolved.path.empty()) return failedCall(original, "cannot be resolved", resolved.error);
  const std::string& path = resolved.path;
  const std::string parent = parentOf(path);
  if (othersCanAddTo(parent, files)) {
    return Error{path + " lies directly in " + parent +
                 ", a folder others can write to, where anyone can put a hard link to a file of root's"};
  }
  if (std::optional<Error> reason = openedFileChangeableByOthers(path, files)) return *reason;
  for (std::string directory = parent;; directory = parentOf(directory)) {
    if (std::optional<Error> reason = directoryChangeableByOthers(directory, files)) return *reason;
    if (directory == "/") break;
  }
  return path;
}

Result<std::string> rootOnlyOpenedFile(const std::string& shownPath, const FileFacts& file, const Folder& folder) {
  if (std::optional<Error> reason = changeableByOthers(shownPath, file, false)) return *reason;
  const std::string parent = parentOf(shownPath);
  FactsOrError facts = folder.facts();
  if (facts.facts && facts.facts->isDirectory() && facts.facts->isSticky() && facts.facts->othersMayWrite()) {
    return Error{
        shownPath +
        " lies directly in a folder others can write to, where anyone can put a hard link to a file of root's"};
  }
  std::unique_ptr<Folder> above;
  for (const Folder* current = &folder;;) {
    if (!facts.facts) return failedCall(parent, "cannot be inspected", facts.error);
    if (std::optional<Error> reason = changeableByOthers("a folder above " + shownPath, *facts.facts, true)) {
      return *reason;
    }
    FolderOrError up = current->openFolder("..", Links::Refuse);
    if (!up.folder) return failedCall("the folder above " + parent, "cannot be opened", up.error);
    const FactsOrError upFacts = up.folder->facts();
    // "/" is its own parent.
    if (upFacts.facts && upFacts.facts->device == facts.facts->device && upFacts.facts->inode == facts.facts->inode) {
      return shownPath;
    }
    above = std::move(up.folder);
    current = above.get();
    facts = upFacts;
  }
}

}  // namespace tessark::registration
