// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h. Message catalogues (catopen(3)).
#pragma once
#include <_tessark_sdk.h>
#define NL_SETD 1
#define NL_CAT_LOCALE 1
typedef struct __tessark_nl_cat* nl_catd;
typedef int nl_item;
__TESSARK_BEGIN_DECLS
nl_catd catopen(const char*, int);
char* catgets(nl_catd, int, int, const char*);
int catclose(nl_catd);
__TESSARK_END_DECLS
