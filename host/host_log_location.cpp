/*
 * Picks the file this user's host logs to: the shared path when whyNotOurLog accepts what stands
 * there or nothing does, else a path in the user's own state folder. hostLogPlacesOfThisProcess
 * gathers the inputs from the environment and the passwd entry, and hostLogLocation turns them
 * into a path and the reason the shared one was passed over. The answer describes only the moment
 * of the lstat, so a writer must check again on the descriptor it opens.
 */
#include "host/host_log_location.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#include "common/file_paths.h"

namespace tessark::host {

namespace {

bool isAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// The passwd entry's name or home for `uid`, through the reentrant call, which is safe from
// whichever thread logs.
std::optional<std::string> passwdField(uid_t uid, char* passwd::*field) {
  std::vector<char> buffer(1024);
  passwd entry{};
  passwd* found = nullptr;
  int error;
  // ERANGE means the entry did not fit: the buffer doubles from 1024 bytes up to a last try with 1
  // MiB, after which the field counts as absent.
  while ((error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (error != 0 || found == nullptr || entry.*field == nullptr) return std::nullopt;
  // Copied because the entry's pointers lead into `buffer`, which ends with this call.
  return std::string(entry.*field);
}

std::string ownerName(uid_t uid) {
  const std::string number = "uid " + std::to_string(uid);
  const std::optional<std::string> name = passwdField(uid, &passwd::pw_name);
  return name && !name->empty() ? *name + " (" + number + ")" : number;
}

}  // namespace

HostLogPlaces hostLogPlacesOfThisProcess() {
  HostLogPlaces places;
  if (const char* stateHome = std::getenv("XDG_STATE_HOME")) places.stateHome = stateHome;
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    places.home = home;
  } else if (std::optional<std::string> entryHome = passwdField(::geteuid(), &passwd::pw_dir)) {
    places.home = std::move(*entryHome);
  }
  return places;
}

std::optional<std::string> privateHostLogPath(const HostLogPlaces& places) {
  if (isAbsolute(places.stateHome)) return joinPath(places.stateHome, "tessark/host.log");
  if (isAbsolute(places.home)) return joinPath(places.home, ".local/state/tessark/host.log");
  return std::nullopt;
}

std::optional<Error> whyNotOurLog(const struct stat& facts) {
  if (S_ISLNK(facts.st_mode)) return Error{"is a symbolic link"};
  if (S_ISFIFO(facts.st_mode)) return Error{"is a FIFO"};
  if (S_ISDIR(facts.st_mode)) return Error{"is a directory"};
  if (!S_ISREG(facts.st_mode)) return Error{"is not a regular file"};
  if (facts.st_uid != ::geteuid()) return Error{"belongs to " + ownerName(facts.st_uid)};
  if ((facts.st_mode & (S_IWGRP | S_IWOTH)) != 0) return Error{"is writable by other users"};
  return std::nullopt;
}

HostLogLocation hostLogLocation(const HostLogPlaces& places) {
  struct stat facts {};
  std::optional<Error> why;
  if (::lstat(places.sharedPath.c_str(), &facts) == 0) {
    why = whyNotOurLog(facts);
  } else if (errno != ENOENT) {
    why = Error{std::string("cannot be looked at: ") + std::strerror(errno)};
  }
  // A missing file (ENOENT) leaves `why` empty too, so the shared path is also chosen when it has
  // yet to be created.
  if (!why) return {places.sharedPath, {}};
  return {privateHostLogPath(places).value_or(""), places.sharedPath + " " + why->text};
}

HostLogLocation hostLogLocation() { return hostLogLocation(hostLogPlacesOfThisProcess()); }

}  // namespace tessark::host
