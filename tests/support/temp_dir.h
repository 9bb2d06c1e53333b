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

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
bool fileExists(const std::string& path);

}  // namespace tessark::test
