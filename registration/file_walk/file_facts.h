#pragma once

// What root's rules look at in a file: who owns it, its mode, how many names it has, and what it
// is. The rules ask through FileFactsSource, so that they can be judged against made-up files as
// well as the system's; the system's own answers come from lstat, fstat, realpath and openat.

#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "posix/file_trust.h"

namespace tessark::registration {

struct FileFacts {
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;  // the file type and permission bits, as st_mode holds them
  nlink_t links = 1;
  dev_t device = 0;  // with `inode`: which file this is, to tell a swapped one
  ino_t inode = 0;

  bool isDirectory() const { return S_ISDIR(mode); }
  bool isRegularFile() const { return S_ISREG(mode); }
  bool isSymbolicLink() const { return S_ISLNK(mode); }
  bool isSticky() const { return (mode & S_ISVTX) != 0; }
  bool othersMayWrite() const { return tessark::othersMayWrite(mode); }
};

// The facts, or the errno that kept them from being read.
struct FactsOrError {
  std::optional<FileFacts> facts;
  int error = 0;
};

// Whether the name at the last step of a lookup may be a symbolic link that is followed.
enum class Links { Follow, Refuse };

class Folder;

struct FolderOrError {
  std::unique_ptr<Folder> folder;
  int error = 0;  // ELOOP when it is a link that was refused
};

// A folder held open, so that each step below it is taken from the folder that was checked, not
// looked up again by a path someone may have changed in between.
class Folder {
public:
  virtual ~Folder() = default;

  virtual FactsOrError facts() const = 0;
  virtual FactsOrError entryFacts(const std::string& name, Links links) const = 0;
  virtual FolderOrError openFolder(const std::string& name, Links links) const = 0;
  // Makes `name`, mode 0755 before the umask: 0 or the errno.
  virtual int makeFolder(const std::string& name) const = 0;
  virtual int setMode(mode_t mode) const = 0;
  virtual int giveTo(uid_t owner, gid_t group) const = 0;
  // The open descriptor, for reading and writing what the rules allowed; -1 for made-up folders.
  virtual int descriptor() const = 0;
};

struct ResolvedPath {
  std::string path;  // every link resolved; empty when it could not be
  int error = 0;
};

class FileFactsSource {
public:
  virtual ~FileFactsSource() = default;

  // "/" for an absolute path, the current folder otherwise.
  virtual FolderOrError openStart(const std::string& path) const = 0;
  virtual ResolvedPath resolve(const std::string& path) const = 0;
  // The entry itself, a link not followed.
  virtual FactsOrError linkFacts(const std::string& path) const = 0;
  // The file as opened: no link followed at the last step, no FIFO waited on.
  virtual FactsOrError openedFacts(const std::string& path) const = 0;
  // Who this process acts as, for "did I make this"; never for whether it runs as root.
  virtual uid_t self() const = 0;
};

// The running system's answers.
const FileFactsSource& systemFileFacts();

}  // namespace tessark::registration
