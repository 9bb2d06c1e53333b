#include "platform/random_uuid.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <sys/random.h>

namespace tessark {

namespace {

using UuidBytes = std::array<std::uint8_t, 16>;

// getrandom() from the urandom pool: it blocks only until the pool is first seeded, and a
// 16-byte request is never cut short by a signal once it is, but EINTR before seeding and
// short reads are still handled rather than assumed away.
bool fillFromKernel(UuidBytes& bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

// RFC 9562: version in the high nibble of byte 6, variant 10xx in the top bits of byte 8.
void markAsVersion4(UuidBytes& bytes) {
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0Fu) | 0x40u);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3Fu) | 0x80u);
}

std::string canonicalText(const UuidBytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0Fu]);
  }
  return text;
}

}  // namespace

std::optional<std::string> randomUuidString() {
  UuidBytes bytes{};
  if (!fillFromKernel(bytes)) return std::nullopt;
  markAsVersion4(bytes);
  return canonicalText(bytes);
}

}  // namespace tessark
