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

}  // namespace tessark
