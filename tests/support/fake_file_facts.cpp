/*
 * Answers file questions from a map of paths to nodes instead of the disk. The source and the
 * folders it hands out share one Tree, so a folder made or changed through one of them shows up in
 * the others. Questions about a path go through lookUp, which turns it into the key of an existing
 * node or an errno value; the building methods use their paths as keys directly and follow no
 * link. Facts are handed back as copies, so they don't change when the tree does.
 */
#include "tests/support/fake_file_facts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "registration/file_walk/confined_walk.h"

namespace tessark::test {

using registration::FactsOrError;
using registration::FileFacts;
using registration::Folder;
using registration::FolderOrError;
using registration::Links;
using registration::ResolvedPath;
using Tree = FakeFileFacts::Tree;

namespace {

std::string joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The node `path` names, every link on the way followed and the last one when `followLast`, as
// the kernel looks a path up: ENOENT, ENOTDIR or ELOOP when it cannot.
ResolvedPath lookUp(const Tree& tree, const std::string& path, bool followLast, int depth = 0) {
  // `depth` grows with links nested in one another, not with links met in turn along a path; a
  // link to itself recurses until it reaches 41 and gives ELOOP.
  if (depth > 40) return {{}, ELOOP};
  std::string current = "/";
  const std::vector<std::string> parts = registration::pathComponents(path);
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const auto here = tree.nodes.find(current);
    if (here == tree.nodes.end()) return {{}, ENOENT};
    // Tested before "." is skipped, so a file followed by "." gives ENOTDIR rather than the file.
    if (!here->second.facts->isDirectory()) return {{}, ENOTDIR};
    if (parts[index] == ".") continue;
    // "/a/b" steps up to "/a"; for "/a" the last slash is at 0, and the minimum length of 1 keeps
    // "/", which is also its own parent.
    const std::string next = parts[index] == ".." ? current.substr(0, std::max<std::size_t>(1, current.rfind('/')))
                                                  : joined(current, parts[index]);
    const auto found = tree.nodes.find(next);
    if (found == tree.nodes.end()) return {{}, ENOENT};
    const bool last = index + 1 == parts.size();
    if (found->second.facts->isSymbolicLink() && (!last || followLast)) {
      const std::string& target = found->second.target;
      // A relative target starts from the folder holding the link: "b" in the link "/a/l" means
      // "/a/b".
      const ResolvedPath resolved =
          lookUp(tree, target.starts_with('/') ? target : joined(current, target), true, depth + 1);
      if (resolved.path.empty()) return resolved;
      // This path is free of links, so a ".." after it leads to the parent of the target, not of
      // the link.
      current = resolved.path;
      continue;
    }
    current = next;
  }
  if (!tree.nodes.contains(current)) return {{}, ENOENT};
  return {current, 0};
}

FactsOrError factsAt(const Tree& tree, const std::string& path, bool followLast) {
  const ResolvedPath found = lookUp(tree, path, followLast);
  if (found.path.empty()) return {std::nullopt, found.error};
  return {*tree.nodes.at(found.path).facts, 0};
}

// Remembers a path, not a node, so a call sees what the tree holds there at that time. The path
// must be a resolved key of the tree, as `at` throws for a missing one.
class FakeFolder final : public Folder {
public:
  FakeFolder(std::shared_ptr<Tree> tree, std::string path) : tree_(std::move(tree)), path_(std::move(path)) {}

  FactsOrError facts() const override { return {*tree_->nodes.at(path_).facts, 0}; }

  FactsOrError entryFacts(const std::string& name, Links links) const override {
    return factsAt(*tree_, joined(path_, name), links == Links::Follow);
  }

  FolderOrError openFolder(const std::string& name, Links links) const override {
    const ResolvedPath found = lookUp(*tree_, joined(path_, name), links == Links::Follow);
    if (found.path.empty()) return {nullptr, found.error};
    const FileFacts& facts = *tree_->nodes.at(found.path).facts;
    // Only a last link left unfollowed gets here. It is no directory either, so this test must
    // come first to give ELOOP.
    if (facts.isSymbolicLink()) return {nullptr, ELOOP};
    if (!facts.isDirectory()) return {nullptr, ENOTDIR};
    return {std::make_unique<FakeFolder>(tree_, found.path), 0};
  }

  int makeFolder(const std::string& name) const override {
    const std::string path = joined(path_, name);
    if (tree_->nodes.contains(path)) return EEXIST;
    const FileFacts facts{tree_->self, tree_->self, S_IFDIR | 0755, 1, 1, tree_->nextInode++};
    tree_->nodes[path] = {std::make_shared<FileFacts>(facts), {}};
    return 0;
  }

  int setMode(mode_t mode) const override {
    FileFacts& facts = *tree_->nodes.at(path_).facts;
    // Keeps the type bits: 0700 on a folder gives S_IFDIR | 0700, so it still counts as a folder.
    facts.mode = (facts.mode & S_IFMT) | mode;
    return 0;
  }

  int giveTo(uid_t owner, gid_t group) const override {
    FileFacts& facts = *tree_->nodes.at(path_).facts;
    facts.owner = owner;
    facts.group = group;
    return 0;
  }

  int descriptor() const override { return -1; }

private:
  std::shared_ptr<Tree> tree_;
  std::string path_;
};

}  // namespace

FakeFileFacts::FakeFileFacts(uid_t self) : tree_(std::make_shared<Tree>()) {
  tree_->self = self;
  // Has to come first: other paths must find their parent in the tree.
  add("/", S_IFDIR | 0755, 0);
}

void FakeFileFacts::add(const std::string& path, mode_t mode, uid_t owner, std::string target) {
  if (path != "/") {
    // Looked up as written, so a parent reached through a link fails the expectation. That doesn't
    // stop the call: the node is still added.
    const auto parent = tree_->nodes.find(path.substr(0, std::max<std::size_t>(1, path.rfind('/'))));
    EXPECT_TRUE(parent != tree_->nodes.end() && parent->second.facts->isDirectory())
        << path << ": made where there is no folder, or through a link";
  }
  const FileFacts facts{owner, owner, mode, 1, 1, tree_->nextInode++};
  // A new facts object, so other hard links to a replaced file keep the old one.
  tree_->nodes[path] = {std::make_shared<FileFacts>(facts), std::move(target)};
}

void FakeFileFacts::folder(const std::string& path, uid_t owner, mode_t mode) { add(path, S_IFDIR | mode, owner); }

void FakeFileFacts::file(const std::string& path, uid_t owner, mode_t mode) { add(path, S_IFREG | mode, owner); }

void FakeFileFacts::fifo(const std::string& path, uid_t owner) { add(path, S_IFIFO | 0644, owner); }

void FakeFileFacts::symlink(const std::string& path, const std::string& target, uid_t owner) {
  add(path, S_IFLNK | 0777, owner, target);
}

void FakeFileFacts::hardLink(const std::string& path, const std::string& existing) {
  // The copied node points at the same facts, so the count raised below, from 1 to 2 for a first
  // hard link, shows under both names. `existing` must be a key of the tree, or `at` throws.
  Node node = tree_->nodes.at(existing);
  EXPECT_TRUE(tree_->nodes.contains(path.substr(0, std::max<std::size_t>(1, path.rfind('/'))))) << path;
  ++node.facts->links;
  tree_->nodes[path] = node;
}

std::optional<FileFacts> FakeFileFacts::at(const std::string& path) const { return factsAt(*tree_, path, false).facts; }

FolderOrError FakeFileFacts::openStart(const std::string&) const {
  return {std::make_unique<FakeFolder>(tree_, "/"), 0};
}

ResolvedPath FakeFileFacts::resolve(const std::string& path) const { return lookUp(*tree_, path, true); }

FactsOrError FakeFileFacts::linkFacts(const std::string& path) const { return factsAt(*tree_, path, false); }

FactsOrError FakeFileFacts::openedFacts(const std::string& path) const {
  const FactsOrError found = factsAt(*tree_, path, false);
  // Only a link in last place is refused; those earlier in the path have been followed by then.
  if (found.facts && found.facts->isSymbolicLink()) return {std::nullopt, ELOOP};
  return found;
}

uid_t FakeFileFacts::self() const { return tree_->self; }

}  // namespace tessark::test
