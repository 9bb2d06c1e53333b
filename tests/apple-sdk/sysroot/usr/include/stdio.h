// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
#pragma once
#include <_tessark_sdk.h>
#include <xlocale.h>

// Declares buffered streams and formatted text input and output. A FILE comes from an opening
// call, passes through the read, write and seek calls, and is released by fclose, or by pclose if
// popen made it. The standard streams are pointers exported by the C library.
typedef long long fpos_t;
typedef struct __sFILE {
  unsigned char* _p;
  int _r, _w;
  short _flags, _file;
} FILE;

#define BUFSIZ 1024
#define EOF (-1)
#define FILENAME_MAX 1024
#define FOPEN_MAX 20
#define L_tmpnam 1024
#define TMP_MAX 308915776
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
#define _IOFBF 0
#define _IOLBF 1
#define _IONBF 2

__TESSARK_BEGIN_DECLS
extern FILE* __stdinp;
extern FILE* __stdoutp;
extern FILE* __stderrp;
// The standard names are macros over exported pointer variables, so they are not constant
// expressions.
#define stdin __stdinp
#define stdout __stdoutp
#define stderr __stderrp
void clearerr(FILE*);
int fclose(FILE*);
int feof(FILE*);
int ferror(FILE*);
int fflush(FILE*);
// Returns int so that EOF, -1, stays distinct from the byte 0xFF, which comes back as 255. Storing
// the result in a char loses that difference.
int fgetc(FILE*);
int fgetpos(FILE*, fpos_t*);
char* fgets(char*, int, FILE*);
FILE* fopen(const char*, const char*);
FILE* fdopen(int, const char*);
int fileno(FILE*);
// The attribute's numbers count parameters from 1: the format is second and the values to check
// start at third.
int fprintf(FILE*, const char*, ...) __attribute__((__format__(__printf__, 2, 3)));
int fputc(int, FILE*);
int fputs(const char*, FILE*);
size_t fread(void*, size_t, size_t, FILE*);
FILE* freopen(const char*, const char*, FILE*);
int fscanf(FILE*, const char*, ...) __attribute__((__format__(__scanf__, 2, 3)));
int fseek(FILE*, long, int);
int fseeko(FILE*, off_t, int);
int fsetpos(FILE*, const fpos_t*);
long ftell(FILE*);
off_t ftello(FILE*);
size_t fwrite(const void*, size_t, size_t, FILE*);
int getc(FILE*);
int getchar(void);
void perror(const char*);
int printf(const char*, ...) __attribute__((__format__(__printf__, 1, 2)));
int putc(int, FILE*);
int putchar(int);
int puts(const char*);
int remove(const char*);
int rename(const char*, const char*);
int renameat(int, const char*, int, const char*);
void rewind(FILE*);
int scanf(const char*, ...) __attribute__((__format__(__scanf__, 1, 2)));
void setbuf(FILE*, char*);
int setvbuf(FILE*, char*, int, size_t);
int sprintf(char*, const char*, ...) __attribute__((__format__(__printf__, 2, 3)));
// Returns the length the full text would have had, so a result at or above the size means
// truncation: "hello" into 4 bytes stores "hel" and returns 5.
int snprintf(char*, size_t, const char*, ...) __attribute__((__format__(__printf__, 3, 4)));
int sscanf(const char*, const char*, ...) __attribute__((__format__(__scanf__, 2, 3)));
FILE* tmpfile(void);
char* tmpnam(char*);
int ungetc(int, FILE*);
// A zero in the last place tells the compiler to check the format string alone, since a va_list's
// contents cannot be checked.
int vfprintf(FILE*, const char*, va_list) __attribute__((__format__(__printf__, 2, 0)));
int vfscanf(FILE*, const char*, va_list) __attribute__((__format__(__scanf__, 2, 0)));
int vprintf(const char*, va_list) __attribute__((__format__(__printf__, 1, 0)));
int vscanf(const char*, va_list) __attribute__((__format__(__scanf__, 1, 0)));
int vsnprintf(char*, size_t, const char*, va_list) __attribute__((__format__(__printf__, 3, 0)));
int vsprintf(char*, const char*, va_list) __attribute__((__format__(__printf__, 2, 0)));
int vsscanf(const char*, const char*, va_list) __attribute__((__format__(__scanf__, 2, 0)));
// Allocates the result, which the caller must free.
int vasprintf(char**, const char*, va_list) __attribute__((__format__(__printf__, 2, 0)));
int asprintf(char**, const char*, ...) __attribute__((__format__(__printf__, 2, 3)));
ssize_t getline(char**, size_t*, FILE*);
FILE* popen(const char*, const char*);
int pclose(FILE*);
// The locale parameter moves the format along by one place, hence 4 and 5 where snprintf has 3 and
// 4.
int snprintf_l(char*, size_t, locale_t, const char*, ...) __attribute__((__format__(__printf__, 4, 5)));
int asprintf_l(char**, locale_t, const char*, ...) __attribute__((__format__(__printf__, 3, 4)));
int sscanf_l(const char*, locale_t, const char*, ...) __attribute__((__format__(__scanf__, 3, 4)));
int vasprintf_l(char**, locale_t, const char*, va_list) __attribute__((__format__(__printf__, 3, 0)));
int vsnprintf_l(char*, size_t, locale_t, const char*, va_list) __attribute__((__format__(__printf__, 4, 0)));
int vsscanf_l(const char*, locale_t, const char*, va_list) __attribute__((__format__(__scanf__, 3, 0)));
__TESSARK_END_DECLS
