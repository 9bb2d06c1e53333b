#pragma once

#include <cstddef>
#include <sys/types.h>

namespace tessark::launch {

// Starts `run(argument)` on a detached thread with a small stack of its own, which keeps the
// opener's threads (they do little) startable under any stack limit the program was given; false
// when none could start.
bool startSmallDetachedThread(void* (*run)(void*), void* argument);

// Waits for a launcher that has reported (or closed its socket), so is exiting: briefly.
void reap(pid_t pid);

// Hands over a launcher still running when its requester stopped waiting for it, to be reaped
// when it ends, so a long-lived program (the extension's port) collects no zombies.
void reapWhenEnded(pid_t pid);

// Reaps the handed-over launchers that have ended by now.
void reapEndedLaunchers();

}  // namespace tessark::launch
