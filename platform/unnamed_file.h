#pragma once

#include <string>
#include <sys/types.h>

namespace tessark {

// A regular file with no name yet, open for writing in a directory. Given its name only once it
// holds all its content, it can never be seen partial under any name; if the process dies
// first, the system frees it and nothing is left behind.
struct UnnamedFile {
  enum class Status {
    Opened,      // fd is the file; the caller closes it
    NotOffered,  // the system, or the file system of that directory, has no such files
    Failed,      // offered, but this one could not be made; error holds errno
  };
  Status status = Status::NotOffered;
  int fd = -1;
  int error = 0;
};

// Opens an unnamed file with `mode` (less the umask) in the directory open at `directory`.
UnnamedFile openUnnamedFile(int directory, mode_t mode);

// Gives the unnamed file open at `file` the name `name` in `directory`. False with errno set when
// that fails, EEXIST among others: an existing name is never replaced.
bool linkUnnamedFile(int file, int directory, const std::string& name);

}  // namespace tessark
