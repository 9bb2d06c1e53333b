// TEST DECLARATIONS ONLY - NOT APPLE'S SDK.
//
// The base of our stand-in for macOS's C library and POSIX headers, used only to syntax-check
// the project for Apple targets on Linux (tests/apple-sdk). Written from the POSIX specification
// and Apple's documentation (man pages, the developer documentation), with Darwin's type choices
// for 64-bit targets: int64_t is long long, off_t is 64-bit, mode_t 16-bit, and so on, so that
// code which only compiles with glibc's choices fails here as it would on a Mac. Numeric values of
// constants are not Apple's unless documented; a syntax check needs only the names and types.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdarg.h>

#ifdef __cplusplus
#define __TESSARK_BEGIN_DECLS extern "C" {
#define __TESSARK_END_DECLS }
#else
#define __TESSARK_BEGIN_DECLS
#define __TESSARK_END_DECLS
#endif

// Apple's headers bind some calls to other symbols than their names, as the C library exports
// them: on x86_64 the stat and directory calls with 64-bit inodes are the $INODE64 forms (arm64
// has only those, under the plain names), and realpath is its $DARWIN_EXTSN form on both.
#if defined(__x86_64__)
#define __TESSARK_INODE64(name) __asm("_" #name "$INODE64")
#else
#define __TESSARK_INODE64(name)
#endif
#define __TESSARK_EXTSN(name) __asm("_" #name "$DARWIN_EXTSN")

#ifndef __TESSARK_SDK_TYPES
#define __TESSARK_SDK_TYPES
typedef signed char __int8_t;
typedef unsigned char __uint8_t;
typedef short __int16_t;
typedef unsigned short __uint16_t;
typedef int __int32_t;
typedef unsigned int __uint32_t;
typedef long long __int64_t;
typedef unsigned long long __uint64_t;
typedef long ssize_t;
typedef long long off_t;
typedef int pid_t;
typedef unsigned int uid_t;
typedef unsigned int gid_t;
typedef unsigned int id_t;
typedef unsigned short mode_t;
typedef int dev_t;
typedef unsigned long long ino_t;
typedef unsigned short nlink_t;
typedef int blksize_t;
typedef long long blkcnt_t;
typedef unsigned int useconds_t;
typedef int suseconds_t;
typedef long time_t;
typedef unsigned long clock_t;
typedef unsigned int sigset_t;
typedef unsigned int socklen_t;
typedef unsigned long long rlim_t;
typedef int clockid_t;
typedef struct __tessark_locale* locale_t;
typedef int wint_t;
// Darwin's mbstate_t is a typedef of the union __mbstate_t, and C++ names are mangled with that
// name: libc++'s exports that take one (codecvt<char, char, mbstate_t>) match only then.
typedef union {
  char __mbstate8[128];
  long long _mbstateL;
} __mbstate_t;
typedef __mbstate_t __darwin_mbstate_t;
typedef __darwin_mbstate_t mbstate_t;
struct timespec {
  time_t tv_sec;
  long tv_nsec;
};
struct timeval {
  time_t tv_sec;
  suseconds_t tv_usec;
};
typedef struct __tessark_pthread* pthread_t;
typedef struct {
  long __sig;
  char __opaque[56];
} pthread_attr_t;
typedef struct {
  long __sig;
  char __opaque[56];
} pthread_mutex_t;
typedef struct {
  long __sig;
  char __opaque[8];
} pthread_mutexattr_t;
typedef struct {
  long __sig;
  char __opaque[40];
} pthread_cond_t;
typedef struct {
  long __sig;
  char __opaque[8];
} pthread_condattr_t;
typedef struct {
  long __sig;
  char __opaque[192];
} pthread_rwlock_t;
typedef struct {
  long __sig;
  char __opaque[16];
} pthread_rwlockattr_t;
typedef struct {
  long __sig;
  char __opaque[8];
} pthread_once_t;
typedef unsigned long pthread_key_t;
#endif
