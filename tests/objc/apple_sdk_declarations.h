#pragma once

// TEST DECLARATIONS ONLY - NOT APPLE'S SDK.
//
// The few Apple-only names that our macOS sources use and that GNUstep's Foundation lacks,
// declared as Apple documents them, so that those sources can be compiled on Linux against
// GNUstep. Written from Apple's documentation; availability annotations are left out here (the
// Apple-target compile in tests/apple-sdk has them, with os_log_t as Objective-C sees it). Nothing
// here is linked into a program we ship: the sources that use AppKit and os_log are only
// syntax-checked with these, and the bridge test defines the one constant it needs.
//
// Reached through the forwarding headers in sdk/ (AppKit/AppKit.h, os/log.h,
// SafariServices/SafariServices.h, mach-o/dyld.h), which stand where the real ones are on a Mac.

#include <stdint.h>

#ifdef __OBJC__
#import <Foundation/Foundation.h>

// AppKit: NSWorkspace (macOS 10.15+ open with a configuration).
@interface NSRunningApplication : NSObject
@end

@interface NSWorkspaceOpenConfiguration : NSObject <NSCopying>
+ (instancetype)configuration;
@property BOOL activates;
@end

@interface NSWorkspace : NSObject
@property(class, readonly, strong) NSWorkspace* sharedWorkspace;
- (void)openURL:(NSURL*)url
        configuration:(NSWorkspaceOpenConfiguration*)configuration
    completionHandler:(void (^)(NSRunningApplication* app, NSError* error))completionHandler;
@end

// Foundation, macOS 14+: parsing without percent-encoding what is invalid.
@interface NSURL (TessarkAppleSdkDeclarations)
+ (instancetype)URLWithString:(NSString*)URLString encodingInvalidCharacters:(BOOL)encodingInvalidCharacters;
@end

// Foundation: an app group's shared container (macOS 10.8+); nil without the group's entitlement.
@interface NSFileManager (TessarkAppleSdkDeclarations)
- (NSURL*)containerURLForSecurityApplicationGroupIdentifier:(NSString*)groupIdentifier;
@end

// SafariServices (macOS 11+): the userInfo key of a web extension's message.
#ifdef __cplusplus
extern "C" {
#endif
extern NSString* const SFExtensionMessageKey;
#ifdef __cplusplus
}
#endif
#endif  // __OBJC__

// os/log.h: the unified log, as C and C++ see it.
#ifdef __cplusplus
extern "C" {
#endif
typedef struct os_log_s* os_log_t;
typedef enum : uint8_t {
  OS_LOG_TYPE_DEFAULT = 0x00,
  OS_LOG_TYPE_INFO = 0x01,
  OS_LOG_TYPE_DEBUG = 0x02,
  OS_LOG_TYPE_ERROR = 0x10,
  OS_LOG_TYPE_FAULT = 0x11,
} os_log_type_t;
os_log_t os_log_create(const char* subsystem, const char* category);
// Apple's macro builds its entry at compile time and so takes only a literal format; gluing it to
// "" makes anything else fail to compile here too.
void tessark_declared_os_log_with_type(os_log_t log, os_log_type_t type, const char* format, ...);
#define os_log_with_type(log, type, format, ...) \
  tessark_declared_os_log_with_type((log), (type), "" format __VA_OPT__(, ) __VA_ARGS__)
#define os_log_error(log, format, ...) os_log_with_type((log), OS_LOG_TYPE_ERROR, format __VA_OPT__(, ) __VA_ARGS__)
#ifdef __cplusplus
}
#endif

// mach-o/dyld.h: the running program's path. Fills `buf` and returns 0, or returns -1 and sets
// `*bufsize` to the size needed.
#ifdef __cplusplus
extern "C" {
#endif
int _NSGetExecutablePath(char* buf, uint32_t* bufsize);
#ifdef __cplusplus
}
#endif
