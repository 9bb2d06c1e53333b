// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see usr/include/_tessark_sdk.h.
// The part of SafariServices our sources use: the key of a web extension's message.
#pragma once
#import <Foundation/Foundation.h>

__TESSARK_BEGIN_DECLS
extern NSString* const SFExtensionMessageKey API_AVAILABLE(macos(11.0));
__TESSARK_END_DECLS
