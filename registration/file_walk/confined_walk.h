#pragma once

// The walk down to a manifest folder. The system-wide manifest folders are shared by every
// program registered there, and root also reaches into users' homes (register --home, sudo -E
// keeping XDG_CONFIG_HOME), where a link of the user's to a system folder would make root write,
// read or remove there. So each step is taken from the folder before it, and once the walk has
// entered a folder of another user's, no further link is followed.

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "registration/file_walk/file_facts.h"

namespace tessark::registration {

// Who gets what root creates below a folder that belongs to another user.
struct Owner {
  uid_t uid = 0;
  gid_t gid = 0;
};

// How a walk treats the folders it goes through.
struct Walk {
  bool asRoot = false;         // whether the process runs as root, from the tool's environment
  bool create = false;         // makes what is missing
  bool refuseLastLink = true;  // a writer never writes through a linked folder; a reader may read one of root's
  std::string_view linkRefusal = "refusing to write through it";
};

struct WalkedFolder {
  std::unique_ptr<Folder> folder;  // empty when the walk stopped
  std::string error;               // why it stopped, for people
  int errorNumber = 0;             // why it stopped: ELOOP for a refused link
  std::optional<Owner> owner;      // running as root below another user's folder: that user
};

// Walks down to `path` one folder at a time. Links higher up (a home under /var/home, say) are
// the system's own, so only the last step (when `refuseLastLink`), and as root every step below
// another user's folder, refuses one. What it creates is readable by everyone whatever the umask
// (browsers read system-wide manifests as any user) and, below another user's folder, theirs.
WalkedFolder walkToFolder(const std::string& path, const Walk& walk, const FileFactsSource& files);

// The names `path` passes through, in order, empty ones (from "//" or a final "/") left out:
// "/a//b/" is "a", "b".
std::vector<std::string> pathComponents(const std::string& path);

}  // namespace tessark::registration
