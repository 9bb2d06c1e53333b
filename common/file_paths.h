#pragma once

#include <string>
#include <string_view>

namespace tessark::registration {

// `directory`/`name`, with one slash between them whether or not `directory` ends in one.
inline std::string joinPath(std::string directory, std::string_view name) {
  if (directory.empty() || directory.back() != '/') directory.push_back('/');
  return directory.append(name);
}

}  // namespace tessark::registration
