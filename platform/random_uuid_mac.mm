#include "platform/random_uuid.h"

#import <Foundation/Foundation.h>

namespace tessark {

std::optional<std::string> randomUuidString() {
  @autoreleasepool {
    // +UUID draws a random (version 4) UUID, and its text is already in upper case.
    NSString* text = [NSUUID UUID].UUIDString;
    if (text == nil) return std::nullopt;
    return std::string(text.UTF8String);
  }
}

}  // namespace tessark
