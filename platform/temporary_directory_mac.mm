#include "platform/temporary_directory.h"

#import <Foundation/Foundation.h>

namespace tessark {

std::string temporaryDirectory() {
  @autoreleasepool {
    // The system's answer, not $TMPDIR: inside the app sandbox it is the extension's own
    // container, the one place there that the extension may write to.
    NSString* directory = NSTemporaryDirectory();
    std::string path = directory.length > 0 ? std::string(directory.fileSystemRepresentation) : std::string();
    if (path.empty() || path.front() != '/') path = "/tmp";
    // Foundation ends the path in "/"; callers join names to it themselves.
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  }
}

// NSTemporaryDirectory() is per user (or the sandbox's own), so no other user can take a name in it.
std::string privateTemporaryDirectory() { return std::string(); }

}  // namespace tessark
