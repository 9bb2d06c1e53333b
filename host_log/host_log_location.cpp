#include "host_log/host_log_location.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "posix/accounts.h"

namespace tessark::host {

namespace {

std::string homeOfEffectiveUser() {
  const std::optional<Account> account = accountOf(::geteuid());
  return account ? account->home : std::string();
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
  if (S_ISLNK(facts.st_mode)) return Error{"is a symbolic link"};
  if (S_ISFIFO(facts.st_mode)) return Error{"is a FIFO"};
  if (S_ISDIR(facts.st_mode)) return Error{"is a directory"};
  if (!S_ISREG(facts.st_mode)) return Error{"is not a regular file"};
  if (facts.st_uid != ::geteuid()) return Error{"belongs to " + describedAccount(facts.st_uid)};
  if ((facts.st_mode & (S_IWGRP | S_IWOTH)) != 0) return Error{"is writable by other users"};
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
    why = Error{std::string("cannot be looked at: ") + std::strerror(errno)};
  }
  if (!why) return {places.sharedPath, {}};
  return {privateHostLogPath(places).value_or(""), places.sharedPath + " " + why->text};
}

HostLogLocation hostLogLocation() { return hostLogLocation(hostLogPlacesOfThisProcess()); }

}  // namespace tessark::host
