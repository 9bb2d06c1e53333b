#pragma once

// Text from outside (a manifest, a .desktop file, a host's reply) made safe to print on a
// terminal, which would otherwise obey any escape sequence in it.

#include <string>
#include <string_view>

namespace tessark::registration {

// `text` with every control character written out: \n, \r and \t by name, any other C0 control,
// DEL and the C1 controls (U+0080 to U+009F, which some terminals obey) as \xNN per byte, and so
// is every byte that is not part of valid UTF-8. The bidirectional marks, embeddings, overrides
// and isolates (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069), which would reorder
// what is printed around them, are written \uNNNN. Everything else, other scripts included, is kept.
std::string printableText(std::string_view text);

}  // namespace tessark::registration
