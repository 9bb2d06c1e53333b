#pragma once

// TEST DECLARATIONS ONLY. GNUstep's headers include this when the compiler has blocks (-fblocks)
// and GCC's runtime, installed with them, ships no blocks runtime. Our sources create no blocks in what
// runs here (the opener's block is only syntax-checked), so declarations are enough.
#ifdef __cplusplus
extern "C" {
#endif
void* _Block_copy(const void* block);
void _Block_release(const void* block);
#ifdef __cplusplus
}
#endif
