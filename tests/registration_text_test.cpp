// What the setup tool shows people: control characters written out, and shell words that come
// back from the shell as the arguments they were.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registration/text/printable_text.h"
#include "registration/text/shell_words.h"
#include "tests/support/process.h"

namespace tessark::registration {
namespace {

TEST(PrintableText, WritesOutEveryControlCharacterAndKeepsTheRest) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain", "com.zentravik.tessark /opt/x", "com.zentravik.tessark /opt/x"},
      {"escape sequence", "\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {"line breaks and tabs", "a\nb\r\tc", "a\\nb\\r\\tc"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
      {"C1 control as UTF-8 (CSI)",
       "\xc2\x9b"
       "1m",
       "\\xc2\\x9b1m"},
      {"other scripts", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80",
       "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80"},
      {"a bare C1 byte",
       "\x9b"
       "1m",
       "\\x9b1m"},
      {"overlong NUL", "\xc0\x80", "\\xc0\\x80"},
      {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"cut short", "\xe6\x97", "\\xe6\\x97"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      // A folder named so that the line reads "/opt/exe.txt" while it ends in ".exe".
      {"right-to-left override", "/opt/\xe2\x80\xaetxt.exe", "/opt/\\u202Etxt.exe"},
      {"each end of the embeddings and overrides", "\xe2\x80\xaa\xe2\x80\xac", "\\u202A\\u202C"},
      {"isolates",
       "\xe2\x81\xa6"
       "a\xe2\x81\xa9",
       "\\u2066a\\u2069"},
      {"marks", "\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\u200E\\u200F\\u061C"},
      {"line and paragraph separators",
       "a\xe2\x80\xa8"
       "b\xe2\x80\xa9",
       "a\\u2028b\\u2029"},
      {"zero-width space, joiner, word joiner and no-break space", "\xe2\x80\x8b\xe2\x80\x8d\xe2\x81\xa0\xef\xbb\xbf",
       "\\u200B\\u200D\\u2060\\uFEFF"},
      {"neighbours kept", "\xe2\x80\xaf\xe2\x81\xaa", "\xe2\x80\xaf\xe2\x81\xaa"},
  };
  for (const Case& c : cases) EXPECT_EQ(printableText(c.text), c.shown) << c.name;
  for (int byte = 0; byte < 256; ++byte) {
    const std::string shown = printableText(std::string(1, static_cast<char>(byte)));
    const bool printableAscii = byte >= 0x20 && byte < 0x7f;
    if (printableAscii) {
      EXPECT_EQ(shown, std::string(1, static_cast<char>(byte)));
    }
    for (const char c : shown) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << byte;
  }
}

// Each word as a shell reads it back: plain ones stay readable, the rest are single-quoted.
TEST(ShellWords, ComeBackFromTheShellAsOneArgument) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/ana/.config", "/home/ana/.config"},
      {"tessark@zentravik.com", "tessark@zentravik.com"},
      {"/home/ana smith", "'/home/ana smith'"},
      {"/home/ana's", "'/home/ana'\\''s'"},
      {"$HOME;rm -rf x`y`", "'$HOME;rm -rf x`y`'"},
      {"{c3b1b5f2-0000-4000-8000-000000000000}", "'{c3b1b5f2-0000-4000-8000-000000000000}'"},
      {"", "''"},
  };
  for (const auto& [word, quoted] : cases) EXPECT_EQ(shellWord(word), quoted) << word;
}

// A word printableText would change (a newline, an escape, a byte that is not UTF-8, a mark that
// reorders text) is shown as printed and still reaches bash as its own bytes.
TEST(ShellWords, ThatHoldControlsAreShownAsPrintedAndReadBackWhole) {
  const std::pair<std::string, std::string> cases[] = {
      {"/home/ana\n/x", "$'/home/ana\\x0a/x'"},
      {"/tmp/\x1b[2J'\\", "$'/tmp/\\x1b[2J\\'\\\\'"},
      {"/tmp/\xff\xe2\x80\xae", "$'/tmp/\\xff\\xe2\\x80\\xae'"},
  };
  for (const auto& [word, quoted] : cases) {
    EXPECT_EQ(shellWord(word), quoted) << printableText(word);
    EXPECT_EQ(printableText(quoted), quoted);
    test::ProcessOptions bash;
    bash.arguments = {"-c", "printf %s " + quoted};
    EXPECT_EQ(test::runProcess("/bin/bash", bash).output, word) << quoted;
  }
}

}  // namespace
}  // namespace tessark::registration
