#pragma once

// Whether a program is one that only root can change. Run as root, the doctor starts nothing
// else: a manifest in another user's home may name any program of theirs.

#include <string>
#include <sys/types.h>

namespace tessark::registration {

struct RootOnlyProgram {
  std::string path;    // the program with every link resolved, which is what to run; empty when refused
  std::string reason;  // why it was refused, for people
};

// Resolves `program` and accepts it when the file and every directory above it, up to /, are
// owned by root and writable by neither group nor others, except that a folder with the sticky
// bit (/tmp) may be writable by them: there no one else can rename or remove root's entries. Running the resolved path rather than
// `program` means no link that someone else controls can be changed between check and start.
RootOnlyProgram rootOnlyProgram(const std::string& program);

// A user for people: "name (uid N)", or "uid N" when the system has no name for it.
std::string ownerName(uid_t uid);

// The same test for any file, such as a manifest: whether what it says is root's word alone.
RootOnlyProgram rootOnlyFile(const std::string& path);

}  // namespace tessark::registration
