#pragma once

#include "platform/unified_log.h"

namespace tessark::extension {

// Also the extension's code-signing identifier, so its entries are easy to find by either.
inline constexpr char kExtensionLogSubsystem[] = "com.zentravik.tessark.Extension";
inline constexpr char kExtensionLogCategory[] = "Handler";

// The extension's unified-log handle: made on first use, once per process even when the first
// uses race, and never released, so that it stays usable until the very end of the process.
const UnifiedLog& log();

}  // namespace tessark::extension
