// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
#pragma once
#include <_tessark_sdk.h>
#include <xlocale.h>

// Declares operations on raw memory, which take explicit lengths, and on strings, which mostly
// rely on a terminating zero.
__TESSARK_BEGIN_DECLS
void* memchr(const void*, int, size_t);
int memcmp(const void*, const void*, size_t);
void* memcpy(void*, const void*, size_t);
// Handles overlapping ranges, which memcpy does not allow.
void* memmove(void*, const void*, size_t);
void* memset(void*, int, size_t);
char* strcat(char*, const char*);
char* strchr(const char*, int);
int strcmp(const char*, const char*);
int strcoll(const char*, const char*);
char* strcpy(char*, const char*);
size_t strcspn(const char*, const char*);
char* strerror(int);
int strerror_r(int, char*, size_t);
size_t strlen(const char*);
size_t strnlen(const char*, size_t);
char* strncat(char*, const char*, size_t);
int strncmp(const char*, const char*, size_t);
// Writes no terminator when the source fills the count: copying "abcd" with 3 stores just "abc".
char* strncpy(char*, const char*, size_t);
char* strpbrk(const char*, const char*);
char* strrchr(const char*, int);
size_t strspn(const char*, const char*);
char* strstr(const char*, const char*);
char* strtok(char*, const char*);
char* strtok_r(char*, const char*, char**);
size_t strxfrm(char*, const char*, size_t);
char* strdup(const char*);
char* strndup(const char*, size_t);
char* strsignal(int);
// Returns the source's full length, so a result at or above the size means truncation.
size_t strlcpy(char*, const char*, size_t);
size_t strlcat(char*, const char*, size_t);
int strcoll_l(const char*, const char*, locale_t);
size_t strxfrm_l(char*, const char*, size_t, locale_t);
__TESSARK_END_DECLS
