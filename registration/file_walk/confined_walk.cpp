#include "registration/file_walk/confined_walk.h"

#include <cerrno>
#include <utility>
#include <vector>

#include "common/error.h"

namespace tessark::registration {

namespace {

// Only root can be led by someone else's link into a place they could not reach themselves.
std::optional<Owner> foreignOwner(const Folder& folder, bool asRoot) {
  if (!asRoot) return std::nullopt;
  const FactsOrError facts = folder.facts();
  if (!facts.facts || facts.facts->owner == 0) return std::nullopt;
  return Owner{facts.facts->owner, facts.facts->group};
}

WalkedFolder failed(std::string error, int errorNumber) { return {nullptr, std::move(error), errorNumber, {}}; }

// Gives what this walk just made the mode and owner it should have: 0, or the errno of giving it
// away. Whoever won a race to create it keeps it as they made it.
int settleCreated(const WalkedFolder& created, const FileFactsSource& files) {
  const FactsOrError facts = created.folder->facts();
  if (!facts.facts || facts.facts->owner != files.self()) return 0;
  // Against a restrictive umask: a system-wide manifest must stay readable by every user.
  static_cast<void>(created.folder->setMode(0755));
  return created.owner ? created.folder->giveTo(created.owner->uid, created.owner->gid) : 0;
}

// Opens one step down from `parent`, creating it when asked and missing.
WalkedFolder openStep(const WalkedFolder& parent, const std::string& name, bool last, const Walk& walk,
                      const FileFactsSource& files, const std::string& shownPath) {
  const bool refuseLink = (last && walk.refuseLastLink) || parent.owner.has_value();
  const Links links = refuseLink ? Links::Refuse : Links::Follow;
  FolderOrError opened = parent.folder->openFolder(name, links);
  bool created = false;
  if (!opened.folder && opened.error == ENOENT && walk.create) {
    const int made = parent.folder->makeFolder(name);
    if (made != 0 && made != EEXIST) return failed(systemError("cannot create " + shownPath, made).text, made);
    created = made == 0;
    opened = parent.folder->openFolder(name, links);
  }
  if (!opened.folder) {
    const FactsOrError entry = refuseLink ? parent.folder->entryFacts(name, Links::Refuse) : FactsOrError{};
    if (entry.facts && entry.facts->isSymbolicLink()) {
      return failed(shownPath + " is a symbolic link; " + std::string(walk.linkRefusal), ELOOP);
    }
    return failed(systemError("cannot open " + shownPath, opened.error).text, opened.error);
  }
  WalkedFolder step{std::move(opened.folder), {}, 0, parent.owner};
  if (const int error = created ? settleCreated(step, files) : 0; error != 0) {
    return failed(systemError("cannot give to its owner " + shownPath, error).text, error);
  }
  if (!step.owner) step.owner = foreignOwner(*step.folder, walk.asRoot);
  return step;
}

}  // namespace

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

WalkedFolder walkToFolder(const std::string& path, const Walk& walk, const FileFactsSource& files) {
  FolderOrError start = files.openStart(path);
  if (!start.folder) return failed(systemError("cannot open " + path, start.error).text, start.error);
  WalkedFolder current{std::move(start.folder), {}, 0, {}};
  current.owner = foreignOwner(*current.folder, walk.asRoot);
  const std::vector<std::string> components = pathComponents(path);
  std::string shown = path.starts_with('/') ? "" : ".";
  for (std::size_t index = 0; index < components.size(); ++index) {
    shown += "/" + components[index];
    WalkedFolder next = openStep(current, components[index], index + 1 == components.size(), walk, files, shown);
    if (!next.folder) return next;
    current = std::move(next);
  }
  return current;
}

}  // namespace tessark::registration
