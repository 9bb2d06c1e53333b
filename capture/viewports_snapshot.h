#pragma once

#include <optional>
#include <string>

#include "common/json_value.h"
#include "common/native_messaging_frame.h"

namespace tessark {

inline constexpr char kHostViewportsSnapshotPath[] = "/tmp/com.zentravik.tessark-viewports.json";
inline constexpr char kViewportsSnapshotFileName[] = "com.zentravik.tessark-viewports.json";

// The snapshot only ever goes back as the "viewports" of {"ok":true,"viewports":...}, and that
// reply must stay within what browsers accept: the room left for the array.
inline constexpr std::size_t kMaxViewportsSnapshotBytes = kMaxReplyBytes - (sizeof(R"({"ok":true,"viewports":})") - 1);

// The viewport presets the screenshot application last wrote at `path`: present only when the
// file is a regular file (not reached through a symbolic link) owned by the effective user,
// holding one strict JSON array whose elements are all objects, which come back unchanged and in
// order, and when that array, written out, takes at most kMaxViewportsSnapshotBytes; a larger
// file is not even read. Every failure is silently absent; nothing is cached.
std::optional<JsonArray> readViewportsSnapshot(const std::string& path);

}  // namespace tessark
