#pragma once

// Whether a program is one that only root can change. Run as root, the doctor starts nothing
// else: a manifest in another user's home may name any program of theirs.

#include <string>
#include <sys/types.h>

#include "common/result.h"
#include "registration/file_walk/file_facts.h"

namespace tessark::registration {

// Resolves `path` and accepts it (the path with every link resolved, which is what to open or
// run) when the file and every directory above it, up to /, are owned by
// root and writable by neither group nor others, with one exception: a folder of root's with the
// sticky bit (/tmp) may be writable by them, since there no one else can rename or remove root's
// entries. A file directly in such a folder is never accepted, whoever owns it: anyone who can
// write there can put a hard link to any program of root's under any name. The file's own owner
// and mode are read from the opened file, so what was checked is the file at the resolved path.
// Used for manifests, which must be root's word alone. `files` answers what each file is:
// the system's own, or made-up ones in tests.
Result<std::string> rootOnlyFile(const std::string& path, const FileFactsSource& files = systemFileFacts());

// rootOnlyFile for a file already opened: `file` as fstat saw it, in `folder`, the folder it was
// opened from. The folders above are reached from that one through "..", so what is judged is the
// file that was read and the folders that hold it, not whatever its path names by now.
Result<std::string> rootOnlyOpenedFile(const std::string& shownPath, const FileFacts& file, const Folder& folder);

}  // namespace tessark::registration
