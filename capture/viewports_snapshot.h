#pragma once

#include <optional>
#include <string>

#include "common/json_value.h"

namespace tessark {

inline constexpr char kHostViewportsSnapshotPath[] = "/tmp/com.zentravik.tessark-viewports.json";
inline constexpr char kViewportsSnapshotFileName[] = "com.zentravik.tessark-viewports.json";

// The viewport presets the screenshot application last wrote at `path`: present only when the
// file is a regular file holding one strict JSON array whose elements are all objects, which
// come back unchanged and in order. Every failure is silently absent; nothing is cached.
std::optional<JsonArray> readViewportsSnapshot(const std::string& path);

}  // namespace tessark
