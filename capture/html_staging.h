#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessark {

inline constexpr char kHostStagingDirectoryName[] = "tessark-chrome";
inline constexpr char kExtensionStagingDirectoryName[] = "tessark-capture";

// Where a deliverable stages serialized DOMs: <baseDirectory>/<directoryName>/<UUID>.html.
struct StagingLocation {
  std::string baseDirectory;  // absolute
  std::string directoryName;  // kHostStagingDirectoryName or kExtensionStagingDirectoryName
  // Where to stage instead, as <privateBaseDirectory>/<directoryName>, when the directory under
  // the base can't be ours: in a base every user can write (/tmp), whoever made the name first
  // keeps it, and everyone else stages in a folder of their own. Empty: nowhere else.
  std::string privateBaseDirectory{};
};

// Told the description of a failed write. The extension logs it; the host leaves it unset.
using StagingFailureReporter = std::function<void(std::string_view description)>;

// How the staged file is written. Where the system offers them, an unnamed file is written and
// then linked in under its final name; otherwise a side file named ".<UUID>.html.partial" is
// written and renamed, and side files of that naming untouched for kStaleSideFileAge (left by a
// process killed half-way) are removed first. SideFile forces the second way, for its tests.
enum class StagingWrite { UnnamedFileWhereOffered, SideFile };
inline constexpr std::chrono::minutes kStaleSideFileAge{5};

// Writes `html` byte for byte into a new file named by a random UUID in the staging directory,
// atomically (no name ever shows it partial), readable by the user alone, and returns its
// absolute path. The directory is created 0700 when missing and must be a real directory owned
// by us and not writable by others, since its base may be one every local user can write (/tmp,
// when the user has neither $TMPDIR nor a private runtime directory); when it is not, the
// location's private base is tried the same way.
// On any failure, why; nothing partial is left behind.
Result<std::string> stageHTML(std::string_view html, const StagingLocation& location,
                              StagingWrite method = StagingWrite::UnnamedFileWhereOffered);

// stageHTML for callers that take the reason through a reporter: absent on any failure, after
// telling `reportFailure` why.
std::optional<std::string> writeHTMLToTempFile(std::string_view html, const StagingLocation& location,
                                               const StagingFailureReporter& reportFailure = {},
                                               StagingWrite method = StagingWrite::UnnamedFileWhereOffered);

// Removes a file that stageHTML staged for a capture that then never reached the
// application: nobody else would ever read or remove it. Silent; a file already gone is fine.
void removeStagedFile(const std::string& path);

// The same for a path handed over from elsewhere (the URL launcher is told it): removed only when
// it names a regular file of the effective user's, shaped as staging names them, in a directory
// named as a staging directory that is the user's and that nobody else can write. True when it
// was removed.
bool removeStagedFileOfOurs(const std::string& path);

}  // namespace tessark
