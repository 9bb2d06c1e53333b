#include "posix/accounts.h"

#include <cerrno>
#include <pwd.h>
#include <vector>

namespace tessark {

std::optional<Account> accountOf(uid_t uid) {
  std::vector<char> buffer(1024);
  passwd entry{};
  passwd* found = nullptr;
  int error;
  // An entry larger than the buffer (a long home or many fields) asks for a larger one.
  while ((error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (error != 0 || found == nullptr) return std::nullopt;
  return Account{entry.pw_name != nullptr ? entry.pw_name : "", entry.pw_dir != nullptr ? entry.pw_dir : ""};
}

std::string describedAccount(uid_t uid) {
  const std::string number = "uid " + std::to_string(uid);
  const std::optional<Account> account = accountOf(uid);
  return account && !account->name.empty() ? account->name + " (" + number + ")" : number;
}

}  // namespace tessark
