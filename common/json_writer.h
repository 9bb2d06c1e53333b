#pragma once

#include <optional>
#include <string>

#include "common/json_value.h"

namespace tessark {

// Compact JSON as the peers expect: no whitespace, "/" written as "\/", text outside ASCII as
// its UTF-8 bytes, control characters escaped, integers without a decimal point, other numbers
// in the shortest form that reads back to the same double. Absent when the value holds a
// number JSON cannot express (NaN or an infinity), so no partial text is ever produced.
std::optional<std::string> writeJson(const JsonValue& value);

}  // namespace tessark
