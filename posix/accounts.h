#pragma once

// The accounts behind user ids, as the passwd database names them. Read through the reentrant
// call, so that any thread may ask (the host logs from several).

#include <optional>
#include <string>
#include <sys/types.h>

namespace tessark {

struct Account {
  std::string name;  // may be empty in a broken entry
  std::string home;  // may be empty or relative in a broken entry
};

// Absent when `uid` has no entry or it could not be read.
std::optional<Account> accountOf(uid_t uid);

// For messages: "alice (uid 1001)", or "uid 1001" for a uid without a named account.
std::string describedAccount(uid_t uid);

}  // namespace tessark
