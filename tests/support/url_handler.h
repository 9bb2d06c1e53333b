#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace tessark::test {

// A desktop handler for tessark:// URLs registered the way the desktop registers one: a .desktop
// file in a private XDG_DATA_HOME and a mimeapps.list in a private XDG_CONFIG_HOME. The handler
// is a shell script that appends each URL it is given, one per line, to a file. Processes started
// with environment() see only this handler.
class RecorderHandler {
public:
  // Held, the handler waits before recording until release() is called (or the handler's
  // folder goes away with this), like an application slow to come up: a test can then look at
  // what happened before the application was up, whatever the machine's load.
  enum class Start { AtOnce, WhenReleased };
  explicit RecorderHandler(Start start = Start::AtOnce);

  void release() const;

  std::map<std::string, std::optional<std::string>> environment() const;

  // The URLs received so far, waiting up to `timeout` for at least `count` of them.
  std::vector<std::string> waitForUrls(std::size_t count, std::chrono::milliseconds timeout) const;

  // Where the handler's descriptors 0, 1 and 2 led when it last ran ("closed" for one that
  // was not open), as readlink shows them.
  std::vector<std::string> standardStreams() const;

private:
  std::string releasePath() const { return root_.file("release"); }

  TempDir root_;
  std::string recordPath_;
  std::string streamsPath_;
};

// A D-Bus-activatable handler for tessark:// URLs (DBusActivatable=true), on a private session
// bus that this starts: a launch makes the bus start the application, which takes
// `startUpSeconds` to come up, then receives the URL through org.freedesktop.Application.Open.
// The bus gives it `busStartLimitSeconds` for that, as Debian's session bus gives 120.
class DBusActivatableRecorder {
public:
  explicit DBusActivatableRecorder(int startUpSeconds, int busStartLimitSeconds = 120);
  ~DBusActivatableRecorder();
  DBusActivatableRecorder(const DBusActivatableRecorder&) = delete;
  DBusActivatableRecorder& operator=(const DBusActivatableRecorder&) = delete;

  std::map<std::string, std::optional<std::string>> environment() const;
  std::vector<std::string> waitForUrls(std::size_t count, std::chrono::milliseconds timeout) const;

private:
  TempDir root_;
  int busPid_ = -1;
};

}  // namespace tessark::test
