// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see usr/include/_tessark_sdk.h.
// The part of Foundation our sources use, declared as Apple documents it, with the versions of
// macOS that introduced what came after 10.9.
#pragma once
#include <_tessark_sdk.h>
#include <os/availability.h>
#import <objc/NSObject.h>

#define NS_EXTENSION_UNAVAILABLE_APP NS_EXTENSION_UNAVAILABLE
typedef double NSTimeInterval;

@class NSArray, NSData, NSDictionary, NSError, NSURL;

// Under ARC, methods of the copy and mutableCopy families hand the caller an object it owns.
// NSDictionary's constructor below requires this protocol of its keys.
@protocol NSCopying
- (id)copyWithZone:(NSZone*)zone;
@end
@protocol NSMutableCopying
- (id)mutableCopyWithZone:(NSZone*)zone;
@end

typedef struct {
  // Zero on the first call of a for-in loop; the collection then keeps its position here.
  unsigned long state;
  // Points at the current batch. ARC needs the ownership spelled out for a pointer to id in a
  // struct.
  id __unsafe_unretained* itemsPtr;
  // The loop compares the value behind this between items, and a change means the collection was
  // mutated during enumeration.
  unsigned long* mutationsPtr;
  unsigned long extra[5];
} NSFastEnumerationState;
// The compiler turns for-in into calls of this method. It returns how many items the batch holds,
// and 0 ends the loop.
@protocol NSFastEnumeration
- (NSUInteger)countByEnumeratingWithState:(NSFastEnumerationState*)state
                                  objects:(id __unsafe_unretained[])buffer
                                    count:(NSUInteger)len;
@end

typedef unsigned short unichar;

// Lengths and indexes count UTF-16 units, so a character outside the BMP, such as U+1F600, has
// length 2. The UTF-8 constructors give nil for malformed bytes.
@interface NSString : NSObject <NSCopying, NSMutableCopying>
@property(readonly) NSUInteger length;
- (unichar)characterAtIndex:(NSUInteger)index;
+ (instancetype)stringWithUTF8String:(const char*)nullTerminatedCString;
- (instancetype)initWithUTF8String:(const char*)nullTerminatedCString;
+ (instancetype)stringWithFormat:(NSString*)format, ... __attribute__((format(__NSString__, 1, 2)));
// Points into memory tied to the string, so copy the bytes to keep them longer. The attribute
// makes ARC hold the receiver while the pointer may be in use.
@property(readonly) const char* UTF8String __attribute__((objc_returns_inner_pointer));
@property(readonly) const char* fileSystemRepresentation __attribute__((objc_returns_inner_pointer));
- (BOOL)isEqualToString:(NSString*)aString;
- (NSString*)stringByAppendingPathComponent:(NSString*)str;
@end

@interface NSNumber : NSObject <NSCopying>
+ (NSNumber*)numberWithBool:(BOOL)value;
+ (NSNumber*)numberWithInt:(int)value;
+ (NSNumber*)numberWithLong:(long)value;
+ (NSNumber*)numberWithLongLong:(long long)value;
+ (NSNumber*)numberWithUnsignedLong:(unsigned long)value;
+ (NSNumber*)numberWithUnsignedLongLong:(unsigned long long)value;
+ (NSNumber*)numberWithDouble:(double)value;
+ (NSNumber*)numberWithInteger:(NSInteger)value;
+ (NSNumber*)numberWithUnsignedInteger:(NSUInteger)value;
// The constructors above also serve literals: @YES calls numberWithBool: and @1.5 calls
// numberWithDouble:.
@property(readonly) BOOL boolValue;
@property(readonly) long long longLongValue;
@property(readonly) double doubleValue;
@end

@interface NSArray<__covariant ObjectType> : NSObject <NSCopying, NSMutableCopying, NSFastEnumeration>
@property(readonly) NSUInteger count;
- (ObjectType)objectAtIndex:(NSUInteger)index;
- (ObjectType)objectAtIndexedSubscript:(NSUInteger)index;
+ (instancetype)array;
+ (instancetype)arrayWithObjects:(const ObjectType[])objects count:(NSUInteger)cnt;
// Gives nil for an empty array, where objectAtIndex: raises an exception.
@property(readonly) ObjectType firstObject;
@end

@interface NSMutableArray<ObjectType> : NSArray<ObjectType>
+ (instancetype)arrayWithCapacity:(NSUInteger)numItems;
- (void)addObject:(ObjectType)anObject;
// The element type is not covariant as in NSArray, because addObject: takes elements in.
@end

@interface NSDictionary<__covariant KeyType, __covariant ObjectType> : NSObject <NSCopying, NSMutableCopying, NSFastEnumeration>
@property(readonly) NSUInteger count;
- (ObjectType)objectForKey:(KeyType)aKey;
- (ObjectType)objectForKeyedSubscript:(KeyType)key;
+ (instancetype)dictionary;
+ (instancetype)dictionaryWithObjects:(const ObjectType[])objects
                              forKeys:(const KeyType<NSCopying>[])keys
                                count:(NSUInteger)cnt;
// d[key] compiles to objectForKeyedSubscript:, which gives nil for an absent key.
@end

@interface NSData : NSObject <NSCopying, NSMutableCopying>
@property(readonly) NSUInteger length;
// Not null-terminated, so it has to be read together with length.
@property(readonly) const void* bytes __attribute__((objc_returns_inner_pointer));
+ (instancetype)dataWithBytes:(const void*)bytes length:(NSUInteger)length;
@end

@interface NSError : NSObject <NSCopying>
@property(readonly) NSInteger code;
// A code has meaning only within its domain, so compare both.
@property(readonly, copy) NSString* domain;
@property(readonly, copy) NSString* localizedDescription;
@property(readonly, copy) NSDictionary* userInfo;
@end

@interface NSURL : NSObject <NSCopying>
+ (instancetype)URLWithString:(NSString*)URLString;
+ (instancetype)URLWithString:(NSString*)URLString
    encodingInvalidCharacters:(BOOL)encodingInvalidCharacters API_AVAILABLE(macos(14.0), ios(17.0));
+ (NSURL*)fileURLWithPath:(NSString*)path;
@property(readonly, copy) NSString* absoluteString;
@property(readonly, copy) NSString* path;
@property(readonly, getter=isFileURL) BOOL fileURL;
@property(readonly) const char* fileSystemRepresentation __attribute__((objc_returns_inner_pointer)) API_AVAILABLE(macos(10.9));
@end

@interface NSUUID : NSObject <NSCopying>
+ (instancetype)UUID;
// Uppercase hexadecimal with hyphens, 36 characters.
@property(readonly, copy) NSString* UUIDString;
@end

typedef NSUInteger NSJSONReadingOptions;
typedef NSUInteger NSJSONWritingOptions;
// dataWithJSONObject: raises an exception for an object JSON cannot hold instead of filling error,
// so ask isValidJSONObject: first.
API_AVAILABLE(macos(10.7))
@interface NSJSONSerialization : NSObject
+ (BOOL)isValidJSONObject:(id)obj;
+ (NSData*)dataWithJSONObject:(id)obj options:(NSJSONWritingOptions)opt error:(NSError**)error;
+ (id)JSONObjectWithData:(NSData*)data options:(NSJSONReadingOptions)opt error:(NSError**)error;
@end

@interface NSBundle : NSObject
@property(class, readonly, strong) NSBundle* mainBundle;
- (id)objectForInfoDictionaryKey:(NSString*)key;
@property(readonly, copy) NSString* bundleIdentifier;
@end

typedef NSString* NSFileAttributeKey;
// On macOS a container URL is returned even for an invalid group, so a non-nil result does not
// prove access. With intermediates requested, creating a directory that already exists succeeds.
@interface NSFileManager : NSObject
@property(class, readonly, strong) NSFileManager* defaultManager;
- (NSURL*)containerURLForSecurityApplicationGroupIdentifier:(NSString*)groupIdentifier API_AVAILABLE(macos(10.8), ios(7.0));
- (BOOL)createDirectoryAtURL:(NSURL*)url
    withIntermediateDirectories:(BOOL)createIntermediates
                     attributes:(NSDictionary<NSFileAttributeKey, id>*)attributes
                          error:(NSError**)error API_AVAILABLE(macos(10.7));
- (BOOL)fileExistsAtPath:(NSString*)path;
@end

__TESSARK_BEGIN_DECLS
NSString* NSTemporaryDirectory(void);
// In a sandboxed process this is the container's folder, not the user's own home.
NSString* NSHomeDirectory(void);
__TESSARK_END_DECLS

// App extensions (macOS 10.10+).
API_AVAILABLE(macos(10.10))
@interface NSExtensionItem : NSObject <NSCopying>
@property(copy) NSDictionary* userInfo;
@property(copy) NSArray* attachments;
@end

API_AVAILABLE(macos(10.10))
@interface NSExtensionContext : NSObject
@property(readonly, copy) NSArray* inputItems;
- (void)completeRequestReturningItems:(NSArray*)items completionHandler:(void (^)(BOOL expired))completionHandler;
- (void)cancelRequestWithError:(NSError*)error;
@end

API_AVAILABLE(macos(10.10))
@protocol NSExtensionRequestHandling <NSObject>
- (void)beginRequestWithExtensionContext:(NSExtensionContext*)context;
// The request stays open until the context is completed or cancelled, so each path through an
// implementation must end in one of the two.
@end
