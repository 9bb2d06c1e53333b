#include "registration/text/printable_text.h"

#include "common/escaped_text.h"

namespace tessark::registration {

// The same escaping as the logs', except that a path's bytes that are not UTF-8 stay visible.
std::string printableText(std::string_view text) { return escapedText(text, InvalidUtf8::Escaped); }

}  // namespace tessark::registration
