// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
#pragma once
#include <_tessark_sdk.h>

#define STDIN_FILENO 0
#define STDOUT_FILENO 1
#define STDERR_FILENO 2
// The access modes are bits to be joined with or: R_OK | W_OK is 4 | 2 = 6. F_OK is 0, so it adds
// nothing to a mask and by itself asks only whether the path exists.
#define F_OK 0
#define X_OK 1
#define W_OK 2
#define R_OK 4
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
#define _SC_ARG_MAX 1
#define _SC_CHILD_MAX 2
#define _SC_CLK_TCK 3
#define _SC_NGROUPS_MAX 4
#define _SC_OPEN_MAX 5
#define _SC_PAGESIZE 29
// An alias and not a second number, so both spellings reach sysconf as 29.
#define _SC_PAGE_SIZE _SC_PAGESIZE
#define _SC_NPROCESSORS_CONF 57
#define _SC_NPROCESSORS_ONLN 58
#define _SC_PHYS_PAGES 200
#define _PC_PATH_MAX 5
#define _PC_NAME_MAX 4
#define _POSIX_VERSION 200112L

__TESSARK_BEGIN_DECLS
extern char* optarg;
// getopt keeps its place in optind between calls, so a second argument list can't be parsed until
// optind is set back.
extern int optind, opterr, optopt;
// The attribute tells the compiler that control never comes back, so a caller needs no return
// statement after it.
void _exit(int) __attribute__((__noreturn__));
int access(const char*, int);
unsigned int alarm(unsigned int);
int chdir(const char*);
int chown(const char*, uid_t, gid_t);
int close(int);
int dup(int);
int dup2(int, int);
// The variadic forms find the end of the arguments by a null pointer, which must be passed as a
// pointer, such as (char*)0, because a variadic call converts nothing.
int execl(const char*, const char*, ...);
int execle(const char*, const char*, ...);
int execlp(const char*, const char*, ...);
int execv(const char*, char* const*);
int execve(const char*, char* const*, char* const*);
int execvp(const char*, char* const*);
int faccessat(int, const char*, int, int);
int fchdir(int);
int fchown(int, uid_t, gid_t);
int fchownat(int, const char*, uid_t, gid_t, int);
int fdatasync(int);
pid_t fork(void);
long fpathconf(int, int);
int fsync(int);
int ftruncate(int, off_t);
char* getcwd(char*, size_t);
gid_t getegid(void);
uid_t geteuid(void);
gid_t getgid(void);
int getgroups(int, gid_t[]);
int gethostname(char*, size_t);
char* getlogin(void);
int getopt(int, char* const[], const char*);
pid_t getpgid(pid_t);
pid_t getpgrp(void);
pid_t getpid(void);
pid_t getppid(void);
pid_t getsid(pid_t);
uid_t getuid(void);
int isatty(int);
int lchown(const char*, uid_t, gid_t);
int link(const char*, const char*);
int linkat(int, const char*, int, const char*, int);
off_t lseek(int, off_t, int);
long pathconf(const char*, int);
int pause(void);
// The first descriptor is the read end and the second the write end.
int pipe(int[2]);
ssize_t pread(int, void*, size_t, off_t);
ssize_t pwrite(int, const void*, size_t, off_t);
ssize_t read(int, void*, size_t);
// The result is the number of bytes written and no terminating NUL is added, so callers must use
// the returned length.
ssize_t readlink(const char*, char*, size_t);
ssize_t readlinkat(int, const char*, char*, size_t);
int rmdir(const char*);
int setegid(gid_t);
int seteuid(uid_t);
int setgid(gid_t);
int setpgid(pid_t, pid_t);
pid_t setsid(void);
int setuid(uid_t);
unsigned int sleep(unsigned int);
int symlink(const char*, const char*);
int symlinkat(const char*, int, const char*);
long sysconf(int);
pid_t tcgetpgrp(int);
int truncate(const char*, off_t);
char* ttyname(int);
int unlink(const char*);
int unlinkat(int, const char*, int);
int usleep(useconds_t);
ssize_t write(int, const void*, size_t);
int getentropy(void*, size_t);
__TESSARK_END_DECLS
