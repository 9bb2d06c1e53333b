#pragma once

// Made-up files for root's rules: a tree of folders, files, FIFOs and links with whatever owner
// and mode a test gives them, so that every case of those rules runs as any user.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "registration/file_walk/file_facts.h"

namespace tessark::test {

class FakeFileFacts final : public registration::FileFactsSource {
public:
  // Acting as `self`; "/" is root's, 0755.
  explicit FakeFileFacts(uid_t self = 0);
  // One tree each: a copy would share it.
  FakeFileFacts(FakeFileFacts&&) = default;
  FakeFileFacts(const FakeFileFacts&) = delete;
  FakeFileFacts& operator=(const FakeFileFacts&) = delete;

  // Each is made in a folder that is already there, and replaces what was there by that name.
  void folder(const std::string& path, uid_t owner = 0, mode_t mode = 0755);
  void file(const std::string& path, uid_t owner = 0, mode_t mode = 0644);
  void fifo(const std::string& path, uid_t owner = 0);
  void symlink(const std::string& path, const std::string& target, uid_t owner = 0);
  // A second name for the file at `existing`: the same file, with one more link.
  void hardLink(const std::string& path, const std::string& existing);
  // What is at `path`, a link not followed.
  std::optional<registration::FileFacts> at(const std::string& path) const;

  registration::FolderOrError openStart(const std::string& path) const override;
  registration::ResolvedPath resolve(const std::string& path) const override;
  registration::FactsOrError linkFacts(const std::string& path) const override;
  registration::FactsOrError openedFacts(const std::string& path) const override;
  uid_t self() const override;

  struct Node {
    std::shared_ptr<registration::FileFacts> facts;  // shared by a file's hard links
    std::string target;                              // of a link
  };
  struct Tree {
    std::map<std::string, Node> nodes;  // by absolute path, without a trailing slash but for "/"
    uid_t self = 0;
    ino_t nextInode = 1;
  };

private:
  void add(const std::string& path, mode_t mode, uid_t owner, std::string target = {});

  std::shared_ptr<Tree> tree_;  // shared with the folders handed out, which may make more
};

}  // namespace tessark::test
