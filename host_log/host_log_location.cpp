#include "host_log/host_log_location.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#include "posix/accounts.h"
#include "posix/file_trust.h"

namespace tessark::host {

namespace {

std::string homeOfEffectiveUser() {
  const std::optional<Account> account = accountOf(::geteuid());
  return account ? account->home : std::string();
}

// What stands at the log's name instead of a file, for people who look there next.
std::string kindWords(const struct stat& facts) {
  if (S_ISFIFO(facts.st_mode)) return "is a FIFO";
  if (S_ISDIR(facts.st_mode)) return "is a directory";
  return "is not a regular file";
}

}  // namespace

HostLogPlaces hostLogPlacesOfThisProcess() {
  HostLogPlaces places;
  if (const char* stateHome = std::getenv("XDG_STATE_HOME")) places.stateHome = stateHome;
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    places.home = home;
  } else {
    places.home = homeOfEffectiveUser();
  }
  return places;
}

HostLogPlaces hostLogPlacesOfAccount() {
  HostLogPlaces places;
  places.home = homeOfEffectiveUser();
  return places;
}

std::optional<Error> whyNotOurLog(const struct stat& facts) {
  switch (whyNotOurs(facts, FileKind::RegularFile, Owners::Me)) {
  case Untrusted::Nothing: break;
  case Untrusted::SymbolicLink: return Error{"is a symbolic link"};
  case Untrusted::WrongKind: return Error{kindWords(facts)};
  case Untrusted::OtherOwner: return Error{"belongs to " + describedAccount(facts.st_uid)};
  case Untrusted::OthersMayWrite: return Error{"is writable by other users"};
  }
  // Beyond the rule for every file of ours: what we log names the pages captured.
  if ((facts.st_mode & (S_IRGRP | S_IROTH)) != 0) return Error{"is readable by other users"};
  // A second name may be another user's hard link to a file of ours (where the kernel allows
  // linking others' files), through which they would read what we log, or their way to have us
  // append to a file of ours that is no log at all.
  if (facts.st_nlink != 1) return Error{"has " + std::to_string(facts.st_nlink) + " names (hard links)"};
  return std::nullopt;
}

HostLogLocation hostLogLocation(const HostLogPlaces& places) {
  struct stat facts {};
  std::optional<Error> why;
  if (::lstat(places.sharedPath.c_str(), &facts) == 0) {
    why = whyNotOurLog(facts);
  } else if (errno != ENOENT) {
    why = systemError("cannot be looked at");
  }
  if (!why) return {places.sharedPath, {}};
  return {privateHostLogPath(places).value_or(""), places.sharedPath + " " + why->text};
}

HostLogLocation hostLogLocation() { return hostLogLocation(hostLogPlacesOfThisProcess()); }

}  // namespace tessark::host
