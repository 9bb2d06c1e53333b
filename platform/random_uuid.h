#pragma once

#include <optional>
#include <string>

namespace tessark {

// A fresh random (version 4) UUID in its canonical 36-character form, hexadecimal digits in
// upper case: 8-4-4-4-12. Drawn from the kernel's random source; absent if that fails.
std::optional<std::string> randomUuidString();

}  // namespace tessark
