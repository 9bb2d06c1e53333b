#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace tessark::host {

inline constexpr char kHostLogPath[] = "/tmp/tessark-extension.log";

// "2024-03-05 14:07:09 +0000  [host] <message>\n": UTC, whole seconds.
std::string formatLogEntry(std::chrono::system_clock::time_point when, std::string_view message);

// Appends one entry to the log file at `path` with a single write on an O_APPEND descriptor, so
// hosts logging at the same moment never lose each other's entries. Never follows a symbolic
// link and writes only to a regular file owned by the effective user and writable by no one
// else. Silent: a failure, or a file that is not ours alone, drops the entry.
void appendLogEntry(const std::string& path, std::chrono::system_clock::time_point when,
                    std::string_view message);

// The host's log: one entry, now, in kHostLogPath.
void log(std::string_view message);

}  // namespace tessark::host
