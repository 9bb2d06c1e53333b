#pragma once

// Whether a program is one that only root can change. Run as root, the doctor starts nothing
// else: a manifest in another user's home may name any program of theirs.

#include <string>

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

}  // namespace tessark::registration
