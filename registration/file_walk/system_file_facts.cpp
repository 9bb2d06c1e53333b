/*
 * Answers questions about files and folders directly from system calls. A folder is held as an
 * open descriptor, and its entries are inspected, opened or created relative to it, so renaming
 * something higher up doesn't change which folder is meant. Lookups by whole path go through a
 * stateless source, which also opens the first folder of a walk. Failures come back as an errno
 * value beside an empty result, successes with 0.
 */
#include "registration/file_walk/file_facts.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "posix/file_descriptor.h"

namespace tessark::registration {

namespace {

FileFacts factsFrom(const struct stat& info) {
  return {info.st_uid, info.st_gid, info.st_mode, info.st_nlink, info.st_dev, info.st_ino};
}

// Callers make the system call in the argument list: it has finished before this body runs, and
// `info` is a reference, so the struct is already filled and errno is still that call's.
FactsOrError factsOrErrno(int result, const struct stat& info) {
  if (result != 0) return {std::nullopt, errno};
  return {factsFrom(info), 0};
}

int noFollow(Links links) { return links == Links::Refuse ? O_NOFOLLOW : 0; }

class SystemFolder final : public Folder {
public:
  explicit SystemFolder(UniqueFd fd) : fd_(std::move(fd)) {}

  FactsOrError facts() const override {
    struct stat info {};
    return factsOrErrno(::fstat(fd_.get(), &info), info);
  }

  FactsOrError entryFacts(const std::string& name, Links links) const override {
    struct stat info {};
    const int flags = links == Links::Refuse ? AT_SYMLINK_NOFOLLOW : 0;
    return factsOrErrno(::fstatat(fd_.get(), name.c_str(), &info, flags), info);
  }

  FolderOrError openFolder(const std::string& name, Links links) const override {
    const int fd = ::openat(fd_.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow(links));
    if (fd < 0) return {nullptr, errno};
    return {std::make_unique<SystemFolder>(UniqueFd(fd)), 0};
  }

  // The umask cuts this mode down: under 077 the folder starts as 0700. setMode isn't subject to
  // it. An existing entry gives EEXIST.
  int makeFolder(const std::string& name) const override {
    return ::mkdirat(fd_.get(), name.c_str(), 0755) == 0 ? 0 : errno;
  }

  int setMode(mode_t mode) const override { return ::fchmod(fd_.get(), mode) == 0 ? 0 : errno; }

  int giveTo(uid_t owner, gid_t group) const override { return ::fchown(fd_.get(), owner, group) == 0 ? 0 : errno; }

  int descriptor() const override { return fd_.get(); }

private:
  UniqueFd fd_;
};

class SystemFileFacts final : public FileFactsSource {
public:
  FolderOrError openStart(const std::string& path) const override {
    const int fd = ::open(path.starts_with('/') ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {nullptr, errno};
    return {std::make_unique<SystemFolder>(UniqueFd(fd)), 0};
  }

  ResolvedPath resolve(const std::string& path) const override {
    // With a null buffer realpath allocates the result, which must be freed here. A missing
    // component makes it fail.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return {{}, errno};
    ResolvedPath result{resolved, 0};
    std::free(resolved);
    return result;
  }

  FactsOrError linkFacts(const std::string& path) const override {
    struct stat info {};
    return factsOrErrno(::lstat(path.c_str(), &info), info);
  }

  FactsOrError openedFacts(const std::string& path) const override {
    // Unlike linkFacts, this needs read permission on the file itself.
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) return {std::nullopt, errno};
    struct stat info {};
    return factsOrErrno(::fstat(file.get(), &info), info);
  }

  uid_t self() const override { return ::geteuid(); }
};

}  // namespace

const FileFactsSource& systemFileFacts() {
  static const SystemFileFacts system;
  return system;
}

}  // namespace tessark::registration
