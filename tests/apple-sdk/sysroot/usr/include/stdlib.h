// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
#pragma once
#include <_tessark_sdk.h>
#include <xlocale.h>

// Declares the general C utilities: number parsing, memory, process exit, environment, sorting,
// multibyte text and random numbers. Blocks from the allocation calls go back through free. The _l
// forms take an explicit locale in place of the current one.
#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1
#define RAND_MAX 0x7fffffff
// Expands to a call that depends on the current locale, so it cannot size a static array.
#define MB_CUR_MAX ((size_t)___mb_cur_max())

__TESSARK_BEGIN_DECLS
typedef struct { int quot, rem; } div_t;
typedef struct { long quot, rem; } ldiv_t;
typedef struct { long long quot, rem; } lldiv_t;
int ___mb_cur_max(void);
double atof(const char*);
int atoi(const char*);
long atol(const char*);
long long atoll(const char*);
double strtod(const char*, char**);
float strtof(const char*, char**);
long double strtold(const char*, char**);
// The end pointer shows where parsing stopped; if it equals the start, no digits were read.
// Overflow returns a limit value and sets errno to ERANGE.
long strtol(const char*, char**, int);
long long strtoll(const char*, char**, int);
unsigned long strtoul(const char*, char**, int);
unsigned long long strtoull(const char*, char**, int);
int rand(void);
void srand(unsigned);
void* calloc(size_t, size_t);
void free(void*);
void* malloc(size_t);
// On failure it returns null and leaves the old block allocated, so keep the old pointer until the
// result is checked.
void* realloc(void*, size_t);
void* aligned_alloc(size_t, size_t);
int posix_memalign(void**, size_t, size_t);
void abort(void) __attribute__((__noreturn__));
int atexit(void (*)(void));
int at_quick_exit(void (*)(void));
void exit(int) __attribute__((__noreturn__));
// Skips the atexit handlers that exit runs.
void _Exit(int) __attribute__((__noreturn__));
void quick_exit(int) __attribute__((__noreturn__));
char* getenv(const char*);
int setenv(const char*, const char*, int);
int unsetenv(const char*);
int system(const char*);
void* bsearch(const void*, const void*, size_t, size_t, int (*)(const void*, const void*));
void qsort(void*, size_t, size_t, int (*)(const void*, const void*));
int abs(int) __attribute__((__const__));
long labs(long) __attribute__((__const__));
long long llabs(long long);
div_t div(int, int);
ldiv_t ldiv(long, long);
lldiv_t lldiv(long long, long long);
int mblen(const char*, size_t);
int mbtowc(wchar_t*, const char*, size_t);
int wctomb(char*, wchar_t);
size_t mbstowcs(wchar_t*, const char*, size_t);
size_t wcstombs(char*, const wchar_t*, size_t);
char* realpath(const char*, char*) __TESSARK_EXTSN(realpath);
char* mkdtemp(char*);
// Overwrites the trailing X characters of the template in place, so the argument must be a
// writable array, not a literal.
int mkstemp(char*);
uint32_t arc4random(void);
void arc4random_buf(void*, size_t);
// Results lie below the bound: 6 gives 0 to 5, without the bias of a plain modulo.
uint32_t arc4random_uniform(uint32_t);
// The _l forms of <xlocale.h>.
double strtod_l(const char*, char**, locale_t);
float strtof_l(const char*, char**, locale_t);
long double strtold_l(const char*, char**, locale_t);
long long strtoll_l(const char*, char**, int, locale_t);
unsigned long long strtoull_l(const char*, char**, int, locale_t);
int mbtowc_l(wchar_t*, const char*, size_t, locale_t);
int ___mb_cur_max_l(locale_t);
#define MB_CUR_MAX_L(locale) ((size_t)___mb_cur_max_l(locale))
__TESSARK_END_DECLS
