// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
#pragma once
#include <_tessark_sdk.h>
#include <signal.h>

// Waits for child processes and decodes the status word that wait and waitpid store; waitid fills
// a siginfo_t instead.
typedef enum { P_ALL, P_PID, P_PGID } idtype_t;
#define WNOHANG 0x00000001
#define WUNTRACED 0x00000002
#define WEXITED 0x00000004
#define WSTOPPED 0x00000008
#define WCONTINUED 0x00000010
#define WNOWAIT 0x00000020
// Meaningful only when WIFEXITED holds: exit code 3 gives status 0x0300, whose low seven bits are
// 0.
#define WEXITSTATUS(status) (((status) >> 8) & 0x000000ff)
#define WTERMSIG(status) ((status) & 0177)
#define WSTOPSIG(status) ((status) >> 8)
#define WIFEXITED(status) (((status) & 0177) == 0)
#define WIFSIGNALED(status) (((status) & 0177) != 0177 && ((status) & 0177) != 0)
// Status 0x117f means stopped by signal 17; 0x137f carries 0x13, SIGCONT, and counts as continued.
#define WIFSTOPPED(status) (((status) & 0177) == 0177 && WSTOPSIG(status) != 0x13)
#define WIFCONTINUED(status) (((status) & 0177) == 0177 && WSTOPSIG(status) == 0x13)
#define CLD_EXITED 1
#define CLD_KILLED 2
#define CLD_DUMPED 3
#define CLD_TRAPPED 4
#define CLD_STOPPED 5
#define CLD_CONTINUED 6

__TESSARK_BEGIN_DECLS
pid_t wait(int*);
pid_t waitpid(pid_t, int*, int);
int waitid(idtype_t, id_t, siginfo_t*, int);
__TESSARK_END_DECLS
