// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h. The per-thread locales of
// xlocale(3), with the _l functions libc++ calls.
#pragma once
#include <_tessark_sdk.h>

#define LC_ALL_MASK 0x3f
#define LC_COLLATE_MASK 0x01
#define LC_CTYPE_MASK 0x02
#define LC_MESSAGES_MASK 0x04
#define LC_MONETARY_MASK 0x08
#define LC_NUMERIC_MASK 0x10
#define LC_TIME_MASK 0x20
#define LC_GLOBAL_LOCALE ((locale_t)-1)

__TESSARK_BEGIN_DECLS
struct lconv;
locale_t duplocale(locale_t);
int freelocale(locale_t);
locale_t newlocale(int, const char*, locale_t);
locale_t uselocale(locale_t);
struct lconv* localeconv_l(locale_t);
const char* querylocale(int, locale_t);
__TESSARK_END_DECLS
