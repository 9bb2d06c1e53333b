// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see usr/include/_tessark_sdk.h.
// The root class and protocol of Apple's Objective-C runtime. Under ARC the manual
// reference-counting methods are unavailable, as the compiler enforces anyway.
#pragma once
#include <objc/objc.h>

typedef unsigned long NSUInteger;
typedef long NSInteger;
typedef struct _NSZone NSZone;
#if __has_feature(objc_arc)
#define __TESSARK_ARC_UNAVAILABLE __attribute__((unavailable("not available in automatic reference counting mode")))
#else
#define __TESSARK_ARC_UNAVAILABLE
#endif

@class NSString;

@protocol NSObject
- (BOOL)isEqual:(id)object;
@property(readonly) NSUInteger hash;
- (Class)class;
- (BOOL)isKindOfClass:(Class)aClass;
- (BOOL)isMemberOfClass:(Class)aClass;
- (BOOL)respondsToSelector:(SEL)aSelector;
- (BOOL)conformsToProtocol:(Protocol*)aProtocol;
- (instancetype)retain __TESSARK_ARC_UNAVAILABLE;
- (oneway void)release __TESSARK_ARC_UNAVAILABLE;
- (instancetype)autorelease __TESSARK_ARC_UNAVAILABLE;
- (NSUInteger)retainCount __TESSARK_ARC_UNAVAILABLE;
@property(readonly, copy) NSString* description;
@end

__attribute__((objc_root_class))
@interface NSObject <NSObject> {
  Class isa;
}
+ (instancetype)alloc;
+ (instancetype)allocWithZone:(NSZone*)zone;
+ (instancetype)new;
- (instancetype)init;
- (void)dealloc;
+ (Class)class;
- (id)copy;
- (id)mutableCopy;
+ (BOOL)instancesRespondToSelector:(SEL)aSelector;
@end
