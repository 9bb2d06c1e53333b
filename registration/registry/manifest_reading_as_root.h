#pragma once

// What root reads of a manifest. A manifest in a folder of root's is read as a browser reads it
// (links there are root's own); below another user's folder, only a regular file of theirs, and
// nothing through a link. Otherwise root could be made to show a file only root may read, through
// a link the user put in place of their manifest.

#include <optional>
#include <string>
#include <sys/types.h>

#include "registration/registry/manifest_files.h"
#include "registration/file_walk/confined_walk.h"
#include "registration/file_walk/file_facts.h"
#include "registration/file_walk/program_ownership.h"

namespace tessark::registration {

// Either the outcome, when the manifest is not to be read, or the file to read: `name` in
// `walked.folder`, opened following links or not, and expected to be the file `expected` names
// (it was looked at before it is opened, so no FIFO or device is ever opened; whoever opens it
// looks again, in case it was swapped in between).
struct ManifestReadingAsRoot {
  std::optional<ManifestFile> outcome;
  WalkedFolder walked;
  std::string name;
  Links links = Links::Refuse;
  FileFacts expected;
  std::optional<ManifestOwners> owners;  // when the manifest was there to look at
};

ManifestReadingAsRoot manifestReadingAsRoot(const std::string& path, const FileFactsSource& files);

// rootOnlyFile for a program, which must also be one of ours by the name it resolves to (a link
// named TessarkNativeHost may lead anywhere). Running the resolved path rather than `program`
// means no link that someone else controls can be changed between check and start.
Result<std::string> rootOnlyProgram(const std::string& program, const FileFactsSource& files = systemFileFacts());

}  // namespace tessark::registration
