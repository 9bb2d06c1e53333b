#pragma once

// The names the Linux opener gives its threads, as `ps -T`, gdb and /proc/<pid>/task/*/comm show
// them: in a long-lived program (the extension's port) they tell an open still being carried from
// the one thread that reaps launchers left behind. Linux keeps 15 bytes of a name.
namespace tessark {

// Carries one open: sends the URL to the launcher, waits for its report and passes it on.
inline constexpr char kOpenCarrierThreadName[] = "tessark-open";
// Reaps the launchers whose opener stopped waiting for them, only while there are any.
inline constexpr char kLauncherReaperThreadName[] = "tessark-reap";

}  // namespace tessark
