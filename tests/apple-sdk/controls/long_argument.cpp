// CONTROL: must fail the Apple-target check. A `long` handed to JsonValue, which takes int,
// std::int64_t and double: on Linux std::int64_t is long and this compiles, on macOS it is
// long long and the call is ambiguous.
#include "common/json_value.h"

tessark::JsonValue tessarkControlFromLong(long value) { return tessark::JsonValue(value); }
