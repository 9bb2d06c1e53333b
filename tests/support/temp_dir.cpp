/*
 * Creates and removes temporary directories and reads, writes and checks files for tests.
 */
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessark::test {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path().string()) {}

TempDir::TempDir(const std::string& parent) {
  // mkdtemp writes the unique name over the X's, so it needs a changeable string.
  std::string pattern = (std::filesystem::path(parent) / "tessark-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Errors go here because a destructor must not throw.
  std::error_code ignored;
  // Tests may leave read-only directories behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Links are left out because chmod would follow them and change a directory outside. The mode
    // is set before the iterator moves on and enters the directory.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0700);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string rootSafeTempParent() { return ::geteuid() == 0 ? "/tmp" : std::filesystem::temp_directory_path().string(); }

// A file that can't be opened gives an empty string, just as an empty one does.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

bool fileExists(const std::string& path) {
  struct stat info {};
  // lstat doesn't follow links, so a dangling link counts as existing.
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace tessark::test
