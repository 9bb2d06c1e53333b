// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
#pragma once
#include <_tessark_sdk.h>

// Sets how a process reacts to signals, sends them, and blocks or waits for them. A sigset_t is
// built first, then passed as a mask to sigaction, sigprocmask or sigwait.
typedef int sig_atomic_t;
union sigval {
  int sival_int;
  void* sival_ptr;
};
typedef struct __siginfo {
  int si_signo, si_errno, si_code;
  pid_t si_pid;
  uid_t si_uid;
  int si_status;
  void* si_addr;
  union sigval si_value;
  long si_band;
  unsigned long __pad[7];
} siginfo_t;
struct sigaction {
  union {
    void (*__sa_handler)(int);
    void (*__sa_sigaction)(int, siginfo_t*, void*);
  } __sigaction_u;
  sigset_t sa_mask;
  int sa_flags;
};
// These macros make the union's members read like direct fields of struct sigaction. Both share
// storage, so set only one; SA_SIGINFO in sa_flags selects the three-argument form.
#define sa_handler __sigaction_u.__sa_handler
#define sa_sigaction __sigaction_u.__sa_sigaction

// Small integers cast to handler pointers act as markers to compare against and must not be
// called.
#define SIG_DFL ((void (*)(int))0)
#define SIG_IGN ((void (*)(int))1)
#define SIG_ERR ((void (*)(int))-1)
#define SIG_BLOCK 1
#define SIG_UNBLOCK 2
#define SIG_SETMASK 3
#define SA_ONSTACK 0x0001
#define SA_RESTART 0x0002
#define SA_RESETHAND 0x0004
#define SA_NOCLDSTOP 0x0008
#define SA_NODEFER 0x0010
#define SA_NOCLDWAIT 0x0020
#define SA_SIGINFO 0x0040
// One more than the highest signal number here, 31, so an array of NSIG entries can be indexed by
// signal.
#define NSIG 32
#define SIGHUP 1
#define SIGINT 2
#define SIGQUIT 3
#define SIGILL 4
#define SIGTRAP 5
#define SIGABRT 6
#define SIGFPE 8
#define SIGKILL 9
#define SIGBUS 10
#define SIGSEGV 11
#define SIGSYS 12
#define SIGPIPE 13
#define SIGALRM 14
#define SIGTERM 15
#define SIGURG 16
#define SIGSTOP 17
#define SIGTSTP 18
#define SIGCONT 19
#define SIGCHLD 20
#define SIGTTIN 21
#define SIGTTOU 22
#define SIGXCPU 24
#define SIGXFSZ 25
#define SIGVTALRM 26
#define SIGPROF 27
#define SIGWINCH 28
#define SIGUSR1 30
#define SIGUSR2 31

__TESSARK_BEGIN_DECLS
void (*signal(int, void (*)(int)))(int);
int raise(int);
int kill(pid_t, int);
int killpg(pid_t, int);
int sigaction(int, const struct sigaction*, struct sigaction*);
int sigaddset(sigset_t*, int);
int sigdelset(sigset_t*, int);
// A set must be emptied or filled before sigaddset or sigdelset changes it.
int sigemptyset(sigset_t*);
int sigfillset(sigset_t*);
int sigismember(const sigset_t*, int);
int sigprocmask(int, const sigset_t*, sigset_t*);
int sigsuspend(const sigset_t*);
int sigwait(const sigset_t*, int*);
int pthread_sigmask(int, const sigset_t*, sigset_t*);
int pthread_kill(pthread_t, int);
__TESSARK_END_DECLS
