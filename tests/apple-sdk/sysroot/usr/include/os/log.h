// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
// The unified log (os_log(3)): the handle is an Objective-C object type in Objective-C, as Apple
// declares it there, and an opaque pointer in C and C++; entries take a literal format, which
// clang's os_log builtins check as Apple's macros have them do.
#pragma once
#include <_tessark_sdk.h>
#include <os/availability.h>
#include <stdbool.h>

#ifdef __OBJC__
#import <objc/NSObject.h>
@protocol OS_os_log <NSObject>
@end
typedef NSObject<OS_os_log>* os_log_t;
#else
typedef struct os_log_s* os_log_t;
#endif

typedef enum : uint8_t {
  OS_LOG_TYPE_DEFAULT = 0x00,
  OS_LOG_TYPE_INFO = 0x01,
  OS_LOG_TYPE_DEBUG = 0x02,
  OS_LOG_TYPE_ERROR = 0x10,
  OS_LOG_TYPE_FAULT = 0x11,
} os_log_type_t;

__TESSARK_BEGIN_DECLS
extern struct os_log_s _os_log_default;
#define OS_LOG_DEFAULT ((os_log_t)(&_os_log_default))
os_log_t os_log_create(const char* subsystem, const char* category) API_AVAILABLE(macos(10.12));
bool os_log_type_enabled(os_log_t log, os_log_type_t type) API_AVAILABLE(macos(10.12));
void _os_log_impl(void* dso, os_log_t log, os_log_type_t type, const char* format, uint8_t* buffer,
                           uint32_t size) API_AVAILABLE(macos(10.12));
extern void* __dso_handle;
__TESSARK_END_DECLS

#define os_log_with_type(log, type, format, ...)                                                     \
  __extension__({                                                                                    \
    os_log_t __tessark_log = (log);                                                                  \
    os_log_type_t __tessark_type = (type);                                                           \
    if (os_log_type_enabled(__tessark_log, __tessark_type)) {                                        \
      uint8_t __tessark_buffer[__builtin_os_log_format_buffer_size(format, ##__VA_ARGS__)];          \
      _os_log_impl(&__dso_handle, __tessark_log, __tessark_type, format,                    \
                            (uint8_t*)__builtin_os_log_format(__tessark_buffer, format, ##__VA_ARGS__), \
                            (uint32_t)sizeof(__tessark_buffer));                                     \
    }                                                                                                \
  })
#define os_log(log, format, ...) os_log_with_type(log, OS_LOG_TYPE_DEFAULT, format, ##__VA_ARGS__)
#define os_log_info(log, format, ...) os_log_with_type(log, OS_LOG_TYPE_INFO, format, ##__VA_ARGS__)
#define os_log_debug(log, format, ...) os_log_with_type(log, OS_LOG_TYPE_DEBUG, format, ##__VA_ARGS__)
#define os_log_error(log, format, ...) os_log_with_type(log, OS_LOG_TYPE_ERROR, format, ##__VA_ARGS__)
#define os_log_fault(log, format, ...) os_log_with_type(log, OS_LOG_TYPE_FAULT, format, ##__VA_ARGS__)
