// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
// The Mach types and calls GoogleTest counts a process's threads with, as Apple's kernel
// documentation names them (mach_task_self, task_threads, vm_deallocate). mach_task_self() is a
// macro over the variable mach_task_self_ in Apple's headers, which the C library exports.
#pragma once
#include <_tessark_sdk.h>

typedef int kern_return_t;
typedef unsigned int natural_t;
typedef natural_t mach_port_t;
typedef mach_port_t task_t;
typedef mach_port_t thread_t;
typedef mach_port_t thread_act_t;
typedef thread_act_t* thread_act_array_t;
typedef natural_t mach_msg_type_number_t;
typedef uintptr_t vm_offset_t;
typedef uintptr_t vm_size_t;
typedef vm_offset_t vm_address_t;
typedef mach_port_t vm_map_t;
#define KERN_SUCCESS 0

__TESSARK_BEGIN_DECLS
extern mach_port_t mach_task_self_;
__TESSARK_END_DECLS
#define mach_task_self() mach_task_self_
