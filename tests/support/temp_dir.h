#pragma once

#include <string>

namespace tessark::test {

// A fresh directory under the system temporary directory, removed with everything in it when
// the object goes away.
class TempDir {
public:
  TempDir();
  // The same under `parent` instead, for tests that need a folder with particular ancestors.
  explicit TempDir(const std::string& parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

// Where to make folders that, run as root, only root can change all the way up: /tmp, which is
// root's and sticky, rather than $TMPDIR or the build tree, either of which may lie in a user's
// home under sudo. Anyone else gets the system temporary directory.
std::string rootSafeTempParent();

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
bool fileExists(const std::string& path);

}  // namespace tessark::test
