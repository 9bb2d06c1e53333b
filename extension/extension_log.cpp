#include "extension/extension_log.h"

namespace tessark::extension {

const UnifiedLog& log() {
  // A function-local static is initialised exactly once even under racing first calls; the
  // handle is leaked on purpose so that no exit-time destructor can pull it from under a writer.
  static const UnifiedLog* const handle = new UnifiedLog(kExtensionLogSubsystem, kExtensionLogCategory);
  return *handle;
}

}  // namespace tessark::extension
