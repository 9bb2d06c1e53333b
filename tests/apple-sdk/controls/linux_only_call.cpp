// CONTROL: a call to a name Linux's C library has and macOS's has not. Linked into a program for
// macOS it must fail, since no stub of the system's libraries exports pipe2 (see
// apple_target_link.py, control name_no_stub_exports).
extern "C" int pipe2(int descriptors[2], int flags);

int tessark_control_pipe(int descriptors[2]) { return pipe2(descriptors, 0); }
