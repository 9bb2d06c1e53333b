#include "tests/support/url_handler.h"

#include <csignal>
#include <fcntl.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/wait.h"

namespace tessark::test {

// root_ is declared before the two paths, so the folder exists by the time they are derived from
// it.
RecorderHandler::RecorderHandler(Start start)
    : recordPath_(root_.file("received-urls")), streamsPath_(root_.file("standard-streams")) {
  // mkdir makes one level at a time, so "data" has to come before "data/applications".
  for (const char* directory : {"data", "data/applications", "config", "system-data", "runtime"}) {
    ::mkdir(root_.file(directory).c_str(), 0700);
  }
  const std::string script = root_.file("recorder.sh");
  // The line is written with one printf so a reader never sees half a URL. What the handler's
  // standard streams are is written before it, so it is complete once the URL is there.
  const std::string hold = start == Start::WhenReleased ? "while [ ! -e '" + releasePath() + "' ] && [ -d '" +
                                                              root_.path() + "' ]; do sleep 0.05; done\n"
                                                        : "";
  // Inside $(...) the shell's $$ is still the pid of the script itself, so readlink shows the
  // handler's own descriptors and not the pipe of the substitution. The streams file is
  // overwritten on each run, while URLs are appended.
  writeFile(script, "#!/bin/sh\n" + hold +
                        "streams=$(for fd in 0 1 2; do readlink /proc/$$/fd/$fd || echo closed; done)"
                        "\nprintf '%s\\n' \"$streams\" > '" +
                        streamsPath_ + "'\nprintf '%s\\n' \"$1\" >> '" + recordPath_ + "'\n");
  ::chmod(script.c_str(), 0755);
  writeFile(root_.file("data/applications/tessark-recorder.desktop"),
            "[Desktop Entry]\nType=Application\nName=Tessark recorder\nExec=" + script +
                " %u\nMimeType=x-scheme-handler/tessark;\nNoDisplay=true\n");
  writeFile(root_.file("config/mimeapps.list"),
            "[Default Applications]\nx-scheme-handler/tessark=tessark-recorder.desktop\n");
}

// The script tests only that the file exists, so empty content is enough. Nothing here removes it
// again, so later launches don't wait either.
void RecorderHandler::release() const { writeFile(releasePath(), ""); }

std::map<std::string, std::optional<std::string>> RecorderHandler::environment() const {
  // system-data is created but left empty, so no system-wide handler competes with the recorder.
  return {
      {"XDG_DATA_HOME", root_.file("data")},        {"XDG_CONFIG_HOME", root_.file("config")},
      {"XDG_DATA_DIRS", root_.file("system-data")}, {"XDG_CONFIG_DIRS", root_.file("system-data")},
      {"XDG_RUNTIME_DIR", root_.file("runtime")},   {"XDG_CURRENT_DESKTOP", std::nullopt},
      {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},    {"GIO_USE_VFS", "local"},
  };
}

namespace {

// Running out of time is not an error: the caller gets whatever lines are there. With a count of 2
// and one URL recorded at the deadline, the result has one element; it can also hold more than
// `count`.
std::vector<std::string> waitForLines(const std::string& path, std::size_t count, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<std::string> lines;
  for (;;) {
    // Each round reads the whole file again, so lines kept from the last round would be counted
    // twice.
    lines.clear();
    std::istringstream text(readFile(path));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    // The deadline is checked after reading, so even a zero timeout gets one look at the file.
    if (lines.size() >= count || std::chrono::steady_clock::now() >= deadline) return lines;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

constexpr char kDBusApplicationId[] = "com.zentravik.TessarkRecorder";

}  // namespace

DBusActivatableRecorder::DBusActivatableRecorder(int startUpSeconds, int busStartLimitSeconds) {
  for (const char* directory : {"data", "data/applications", "config", "system-data", "services"}) {
    ::mkdir(root_.file(directory).c_str(), 0700);
  }
  // D-Bus activation finds the application by its desktop file's name, so this one id names the
  // desktop entry, the service file and the bus name. The object path in the service's Exec is the
  // same id with slashes for dots.
  const std::string id = kDBusApplicationId;
  // Exec is /bin/false so that a launch that bypasses the bus records nothing.
  writeFile(root_.file("data/applications/" + id + ".desktop"),
            "[Desktop Entry]\nType=Application\nName=Tessark recorder\nDBusActivatable=true\nExec=/bin/false %u\n"
            "MimeType=x-scheme-handler/tessark;\nNoDisplay=true\n");
  writeFile(root_.file("config/mimeapps.list"),
            "[Default Applications]\nx-scheme-handler/tessark=" + id + ".desktop\n");
  writeFile(root_.file("services/" + id + ".service"),
            "[D-BUS Service]\nName=" + id + "\nExec=" TESSARK_TEST_DBUS_APPLICATION_PATH " " + id +
                " /com/zentravik/TessarkRecorder " + root_.file("received-urls") + " " +
                std::to_string(startUpSeconds) + "\n");
  // The bus counts this limit in milliseconds: 120 seconds is written as 120000.
  writeFile(root_.file("bus.conf"),
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:path=" +
                root_.file("bus") +
                "</listen>"
                "<auth>EXTERNAL</auth><servicedir>" +
                root_.file("services") +
                "</servicedir>"
                "<limit name=\"service_start_timeout\">" +
                std::to_string(busStartLimitSeconds * 1000) +
                "</limit>"
                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
  const std::string config = "--config-file=" + root_.file("bus.conf");
  // --nofork keeps the daemon under this pid, which the destructor signals and reaps.
  busPid_ = ::fork();
  // If exec fails, _exit ends the child without running the exit handlers or flushing the buffers
  // it copied from the test.
  if (busPid_ == 0) {
    // It warns that it can't raise its descriptor limit when not started by the system.
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDERR_FILENO);
    ::execl("/usr/bin/dbus-daemon", "dbus-daemon", config.c_str(), "--nofork", "--nopidfile", nullptr);
    ::_exit(127);
  }
  // The socket appears when the daemon starts listening; returning earlier would let a client
  // connect too soon.
  if (!waitUntil([&] { return fileExists(root_.file("bus")); })) throw std::runtime_error("dbus-daemon did not start");
}

// Waiting for the daemon to end comes before root_ is destroyed, so the bus is gone before its
// folder is.
DBusActivatableRecorder::~DBusActivatableRecorder() {
  ::kill(busPid_, SIGTERM);
  ::waitpid(busPid_, nullptr, 0);
}

std::map<std::string, std::optional<std::string>> DBusActivatableRecorder::environment() const {
  // Unlike RecorderHandler's, this bus address is a real one: the socket named in bus.conf.
  return {
      {"XDG_DATA_HOME", root_.file("data")},
      {"XDG_CONFIG_HOME", root_.file("config")},
      {"XDG_DATA_DIRS", root_.file("system-data")},
      {"XDG_CONFIG_DIRS", root_.file("system-data")},
      {"XDG_CURRENT_DESKTOP", std::nullopt},
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root_.file("bus")},
      {"GIO_USE_VFS", "local"},
  };
}

std::vector<std::string> DBusActivatableRecorder::waitForUrls(std::size_t count,
                                                              std::chrono::milliseconds timeout) const {
  return waitForLines(root_.file("received-urls"), count, timeout);
}

std::vector<std::string> RecorderHandler::waitForUrls(std::size_t count, std::chrono::milliseconds timeout) const {
  return waitForLines(recordPath_, count, timeout);
}

// This reads once without waiting, so call it after waitForUrls() has returned a URL; the script
// writes the streams first.
std::vector<std::string> RecorderHandler::standardStreams() const {
  std::vector<std::string> streams;
  std::istringstream lines(readFile(streamsPath_));
  for (std::string line; std::getline(lines, line);) streams.push_back(line);
  return streams;
}

}  // namespace tessark::test
