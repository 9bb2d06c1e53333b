#include "tests/support/url_handler.h"

#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace tessark::test {

RecorderHandler::RecorderHandler(int delaySeconds)
    : recordPath_(root_.file("received-urls")), streamsPath_(root_.file("standard-streams")) {
  for (const char* directory : {"data", "data/applications", "config", "system-data", "runtime"}) {
    ::mkdir(root_.file(directory).c_str(), 0700);
  }
  const std::string script = root_.file("recorder.sh");
  // The line is written with one printf so a reader never sees half a URL. What the handler's
  // standard streams are is written before it, so it is complete once the URL is there.
  writeFile(script, "#!/bin/sh\nsleep " + std::to_string(delaySeconds) +
                        "\nstreams=$(for fd in 0 1 2; do readlink /proc/$$/fd/$fd || echo closed; done)"
                        "\nprintf '%s\\n' \"$streams\" > '" + streamsPath_ + "'\nprintf '%s\\n' \"$1\" >> '" + recordPath_ + "'\n");
  ::chmod(script.c_str(), 0755);
  writeFile(root_.file("data/applications/tessark-recorder.desktop"),
            "[Desktop Entry]\nType=Application\nName=Tessark recorder\nExec=" + script +
                " %u\nMimeType=x-scheme-handler/tessark;\nNoDisplay=true\n");
  writeFile(root_.file("config/mimeapps.list"),
            "[Default Applications]\nx-scheme-handler/tessark=tessark-recorder.desktop\n");
}

std::map<std::string, std::optional<std::string>> RecorderHandler::environment() const {
  return {
      {"XDG_DATA_HOME", root_.file("data")},
      {"XDG_CONFIG_HOME", root_.file("config")},
      {"XDG_DATA_DIRS", root_.file("system-data")},
      {"XDG_CONFIG_DIRS", root_.file("system-data")},
      {"XDG_RUNTIME_DIR", root_.file("runtime")},
      {"XDG_CURRENT_DESKTOP", std::nullopt},
      {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
      {"GIO_USE_VFS", "local"},
  };
}

std::vector<std::string> RecorderHandler::waitForUrls(std::size_t count, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<std::string> urls;
  for (;;) {
    urls.clear();
    std::istringstream lines(readFile(recordPath_));
    for (std::string line; std::getline(lines, line);) urls.push_back(line);
    if (urls.size() >= count || std::chrono::steady_clock::now() >= deadline) return urls;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::vector<std::string> RecorderHandler::standardStreams() const {
  std::vector<std::string> streams;
  std::istringstream lines(readFile(streamsPath_));
  for (std::string line; std::getline(lines, line);) streams.push_back(line);
  return streams;
}

}  // namespace tessark::test
