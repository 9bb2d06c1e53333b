#pragma once

namespace tessark::host {

// Why a request holding more values than its size allows is refused unread.
inline constexpr char kTooManyValuesError[] =
    "request refused: it holds more JSON values than a request of its size may";

// The reply when memory ran out, written as it stands.
inline constexpr char kOutOfMemoryReply[] = R"({"ok":false,"error":"out of memory"})";

// One run of the native-messaging host: reads the request from standard input, runs the action it
// names (refusing an unknown one with its name, see UnknownActionPolicy::Refuse, and a request
// that could not be read with why), answers it on standard output and returns the exit status: 1
// only when no request could be read. Running out of memory is answered with
// kOutOfMemoryReply, and status 1 when it happened before a request could be read. Takes over the standard streams first, so that
// nothing but the reply frame ever reaches stdout. Command-line arguments are deliberately not
// taken: browsers pass their own (the caller's origin, a manifest path), and they change nothing.
int runNativeHost();

}  // namespace tessark::host
