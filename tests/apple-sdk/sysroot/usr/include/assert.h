// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
// Not guarded: <assert.h> follows NDEBUG afresh each time it is included.
#include <_tessark_sdk.h>
#undef assert
#ifdef NDEBUG
#define assert(e) ((void)0)
#else
__TESSARK_BEGIN_DECLS
void __assert_rtn(const char*, const char*, int, const char*) __attribute__((__noreturn__));
__TESSARK_END_DECLS
#define assert(e) (__builtin_expect(!(e), 0) ? __assert_rtn(__func__, __FILE__, __LINE__, #e) : (void)0)
#endif
#if !defined(__cplusplus) && !defined(static_assert)
#define static_assert _Static_assert
#endif
