#pragma once

#include <cstdlib>
#include <stdlib.h>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "handoff/url_opener.h"

namespace tessark::fuzz {

// Records each open and reports completion at once: success, or `failure` followed by the URL
// it was given, as the desktop's messages sometimes name it.
class RecordingOpener final : public UrlOpener {
public:
  void open(const std::string& url, const OpenConfiguration& configuration, OpenCompletion completion) override {
    if (configuration.activates) std::abort();
    urls.push_back(url);
    if (failure) {
      completion({*failure + url});
    } else {
      completion();
    }
  }
  std::vector<std::string> urls;
  std::optional<std::string> failure;
};

// A private directory for the whole fuzzing process, emptied between inputs. Memory-backed when
// the machine has /dev/shm, since a file is written for every input.
inline std::string makeScratchDirectory() {
  for (const char* base : {"/dev/shm", "/tmp"}) {
    std::string pattern = std::string(base) + "/tessark-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) return pattern;
  }
  std::abort();
}

inline const std::string& scratchDirectory() {
  static const std::string path = makeScratchDirectory();
  return path;
}

inline void emptyScratchDirectory() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(scratchDirectory(), ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

}  // namespace tessark::fuzz
