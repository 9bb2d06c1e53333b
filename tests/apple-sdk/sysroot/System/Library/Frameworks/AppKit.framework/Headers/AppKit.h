// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see usr/include/_tessark_sdk.h.
// The part of AppKit our sources use: opening a URL through the workspace.
#pragma once
#import <Foundation/Foundation.h>

@interface NSRunningApplication : NSObject
@property(readonly) pid_t processIdentifier;
@end

API_AVAILABLE(macos(10.15))
@interface NSWorkspaceOpenConfiguration : NSObject <NSCopying>
+ (instancetype)configuration;
@property BOOL activates;
@end

@interface NSWorkspace : NSObject
@property(class, readonly, strong) NSWorkspace* sharedWorkspace;
- (void)openURL:(NSURL*)url
        configuration:(NSWorkspaceOpenConfiguration*)configuration
    completionHandler:(void (^)(NSRunningApplication* app, NSError* error))completionHandler API_AVAILABLE(macos(10.15));
@end
