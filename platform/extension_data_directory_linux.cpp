#include "platform/extension_data_directory.h"

#include "platform/temporary_directory.h"

namespace tessark {

// No app groups here: the extension's stand-in shares the user's temporary directory.
std::string extensionDataDirectory(const std::function<void(std::string_view)>&) { return temporaryDirectory(); }

}  // namespace tessark
