// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
// API_AVAILABLE and its kin, as Apple's headers spell them on declarations, turned into clang's
// availability attributes for macOS (and for app extensions), so that with
// -Werror=unguarded-availability-new a call to an API newer than the deployment target fails,
// and with -fapplication-extension so does a call to one that app extensions may not use. The
// other platforms named in the same macros are accepted and ignored.
#pragma once

#define __TESSARK_AVAILABLE_macos(version) __attribute__((availability(macos, introduced = version)))
#define __TESSARK_AVAILABLE_macOS(version) __TESSARK_AVAILABLE_macos(version)
#define __TESSARK_AVAILABLE_ios(version)
#define __TESSARK_AVAILABLE_macCatalyst(version)
#define __TESSARK_AVAILABLE_tvos(version)
#define __TESSARK_AVAILABLE_watchos(version)
#define __TESSARK_AVAILABLE_visionos(version)
#define __TESSARK_AVAILABLE_driverkit(version)
#define __TESSARK_UNAVAILABLE_macos __attribute__((availability(macos, unavailable)))
#define __TESSARK_UNAVAILABLE_macOS __TESSARK_UNAVAILABLE_macos
#define __TESSARK_UNAVAILABLE_ios
#define __TESSARK_UNAVAILABLE_macCatalyst
#define __TESSARK_UNAVAILABLE_tvos
#define __TESSARK_UNAVAILABLE_watchos
#define __TESSARK_UNAVAILABLE_visionos
#define __TESSARK_UNAVAILABLE_driverkit

#define __TESSARK_CAT(a, b) __TESSARK_CAT_(a, b)
#define __TESSARK_CAT_(a, b) a##b
#define __TESSARK_COUNT(...) __TESSARK_COUNT_(__VA_ARGS__, 6, 5, 4, 3, 2, 1, 0)
#define __TESSARK_COUNT_(a, b, c, d, e, f, n, ...) n
#define __TESSARK_EACH1(m, a) m##a
#define __TESSARK_EACH2(m, a, ...) m##a __TESSARK_EACH1(m, __VA_ARGS__)
#define __TESSARK_EACH3(m, a, ...) m##a __TESSARK_EACH2(m, __VA_ARGS__)
#define __TESSARK_EACH4(m, a, ...) m##a __TESSARK_EACH3(m, __VA_ARGS__)
#define __TESSARK_EACH5(m, a, ...) m##a __TESSARK_EACH4(m, __VA_ARGS__)
#define __TESSARK_EACH6(m, a, ...) m##a __TESSARK_EACH5(m, __VA_ARGS__)
#define __TESSARK_EACH(m, ...) __TESSARK_CAT(__TESSARK_EACH, __TESSARK_COUNT(__VA_ARGS__))(m, __VA_ARGS__)

#define API_AVAILABLE(...) __TESSARK_EACH(__TESSARK_AVAILABLE_, __VA_ARGS__)
#define API_UNAVAILABLE(...) __TESSARK_EACH(__TESSARK_UNAVAILABLE_, __VA_ARGS__)
#define API_DEPRECATED(...)
#define API_DEPRECATED_WITH_REPLACEMENT(...)
#define __API_AVAILABLE(...) API_AVAILABLE(__VA_ARGS__)
#define __API_UNAVAILABLE(...) API_UNAVAILABLE(__VA_ARGS__)

// App extensions: clang's macos_app_extension platform, which -fapplication-extension turns on.
#define __TESSARK_EXTENSION_UNAVAILABLE(text) \
  __attribute__((availability(macos_app_extension, unavailable, message = text))) \
  __attribute__((availability(ios_app_extension, unavailable, message = text)))
#define NS_EXTENSION_UNAVAILABLE(text) __TESSARK_EXTENSION_UNAVAILABLE(text)
#define NS_EXTENSION_UNAVAILABLE_MAC(text) __attribute__((availability(macos_app_extension, unavailable, message = text)))
#define NS_EXTENSION_UNAVAILABLE_IOS(text) __attribute__((availability(ios_app_extension, unavailable, message = text)))
#define API_UNAVAILABLE_IN_APP_EXTENSIONS(text) NS_EXTENSION_UNAVAILABLE(text)
