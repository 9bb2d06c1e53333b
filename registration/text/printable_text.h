#pragma once

// Text from outside (a manifest, a .desktop file, a host's reply) made safe to print on a
// terminal, which would otherwise obey any escape sequence in it.

#include <string>
#include <string_view>

namespace tessark::registration {

// `text` escaped as escapedText (common/escaped_text.h) escapes log lines: \n, \r and \t by name,
// any other C0 control, DEL and the C1 controls (U+0080 to U+009F, which some terminals obey) as
// \xNN per byte; the line and paragraph separators, the zero-width characters and the
// bidirectional marks, embeddings, overrides and isolates, which would break or reorder what is
// printed around them, as \uNNNN. Unlike a log line, every byte that is not part of valid UTF-8
// is shown as \xNN, so a path's real bytes stay visible. Everything else, other scripts
// included, is kept.
std::string printableText(std::string_view text);

}  // namespace tessark::registration
