// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see usr/include/_tessark_sdk.h.
// The Objective-C runtime's basic types (objc(3)); BOOL is bool on Apple silicon and signed char
// on Intel, as Apple documents.
#pragma once
#include <_tessark_sdk.h>
#if defined(__arm64__) || defined(__aarch64__)
typedef bool BOOL;
#else
typedef signed char BOOL;
#endif
#define YES __objc_yes
#define NO __objc_no
#ifndef nil
#if defined(__cplusplus)
#define nil nullptr
#define Nil nullptr
#else
#define nil ((id)0)
#define Nil ((Class)0)
#endif
#endif
typedef struct objc_selector* SEL;
typedef id (*IMP)(id, SEL, ...);
