#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "host_log/host_log_location.h"

namespace tessark::host {

// "2024-03-05 14:07:09 +0000  [host] <message>\n": UTC, whole seconds, the message escaped and
// cut as loggableText does (common/escaped_text.h), so that each entry is one line.
std::string formatLogEntry(std::chrono::system_clock::time_point when, std::string_view message);

// Appends one entry to the log file at `path` with a single write on an O_APPEND descriptor, so
// hosts logging at the same moment never lose each other's entries. Never follows a symbolic
// link, never blocks on a FIFO, and writes only to a file whyNotOurLog accepts, creating it
// 0600 when missing. True when the entry was written; a file that is not ours alone is left as
// it was.
bool appendLogEntry(const std::string& path, std::chrono::system_clock::time_point when, std::string_view message);

// The same for a log in a folder of the user's own: creates the missing folders of `path`
// (mode 0700), and writes only when the folder holding the file is the effective user's and
// closed to everyone else, following no link at the folder or the file, nor one on the way
// that another user could have made (see openPrivateDirectories).
bool appendPrivateLogEntry(const std::string& path, std::chrono::system_clock::time_point when,
                           std::string_view message);

// One entry in this user's host log (see hostLogLocation): the shared file when it is ours,
// else, also when it turns out not to be ours on opening, the private one. Silent: an entry
// that can go nowhere is dropped.
void appendHostLogEntry(const HostLogPlaces& places, std::chrono::system_clock::time_point when,
                        std::string_view message);

// The host's log: one entry, now, in this process's places.
void log(std::string_view message);

}  // namespace tessark::host
