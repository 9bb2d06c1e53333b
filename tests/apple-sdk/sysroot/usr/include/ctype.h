// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h. The character classes of
// ctype(3) and the rune-locale table libc++ reads for its classic table on Apple systems (the
// _CTYPE_ class bits: their values are our own, distinct bits as a mask needs).
#pragma once
#include <_tessark_sdk.h>
#include <xlocale.h>

#define _CTYPE_A 0x00000100L
#define _CTYPE_C 0x00000200L
#define _CTYPE_D 0x00000400L
#define _CTYPE_G 0x00000800L
#define _CTYPE_L 0x00001000L
#define _CTYPE_P 0x00002000L
#define _CTYPE_S 0x00004000L
#define _CTYPE_U 0x00008000L
#define _CTYPE_X 0x00010000L
#define _CTYPE_B 0x00020000L
#define _CTYPE_R 0x00040000L
#define _CTYPE_I 0x00080000L
#define _CTYPE_T 0x00100000L
#define _CTYPE_Q 0x00200000L

__TESSARK_BEGIN_DECLS
typedef struct {
  char __magic[8];
  char __encoding[32];
  unsigned int __runetype[256];
  int __maplower[256];
  int __mapupper[256];
} _RuneLocale;
extern _RuneLocale _DefaultRuneLocale;
int isalnum(int);
int isalpha(int);
int isblank(int);
int iscntrl(int);
int isdigit(int);
int isgraph(int);
int islower(int);
int isprint(int);
int ispunct(int);
int isspace(int);
int isupper(int);
int isxdigit(int);
int tolower(int);
int toupper(int);
int isascii(int);
int isalnum_l(int, locale_t);
int isalpha_l(int, locale_t);
int isblank_l(int, locale_t);
int iscntrl_l(int, locale_t);
int isdigit_l(int, locale_t);
int isgraph_l(int, locale_t);
int islower_l(int, locale_t);
int isprint_l(int, locale_t);
int ispunct_l(int, locale_t);
int isspace_l(int, locale_t);
int isupper_l(int, locale_t);
int isxdigit_l(int, locale_t);
int tolower_l(int, locale_t);
int toupper_l(int, locale_t);
__TESSARK_END_DECLS
