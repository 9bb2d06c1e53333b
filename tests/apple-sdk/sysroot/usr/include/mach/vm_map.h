// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see mach/mach_init.h.
#pragma once
#include <mach/mach_init.h>

__TESSARK_BEGIN_DECLS
kern_return_t vm_deallocate(vm_map_t, vm_address_t, vm_size_t);
__TESSARK_END_DECLS
