#pragma once

#include <string>
#include <string_view>

namespace tessark {

// `directory`/`name` with exactly one slash between them, however many `directory` ends in.
// An empty `directory` stands for the root, as it does once its last slash is taken off.
inline std::string joinPath(std::string_view directory, std::string_view name) {
  while (!directory.empty() && directory.back() == '/') directory.remove_suffix(1);
  std::string joined(directory);
  joined += '/';
  joined += name;
  return joined;
}

// A path cut at its last slash: "/a/b/c" is folder "/a/b" and name "c"; "/c" is folder "/" and
// name "c"; a bare "c" has folder "." (where a relative name is looked up) and name "c". For the
// paths of files this system makes and reads, which never end in a slash.
struct SplitPath {
  std::string folder;
  std::string name;
};

inline SplitPath splitPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {".", std::string(path)};
  return {slash == 0 ? "/" : std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

// The name after a path's last slash: the file's own name, the whole path when it has no slash.
inline std::string_view baseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace tessark
