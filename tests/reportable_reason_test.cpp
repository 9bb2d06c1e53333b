/*
 * Checks how the text of a failed open is made ready to report: whole copies of the capture URL or
 * the page address give way to "<the URL>", and the result is held to kMaxOpenFailureReasonBytes.
 * The first test runs a table of reasons without a note; the second adds a note and checks which
 * part gives way at the limit.
 */
#include "handoff/reportable_reason.h"

#include <gtest/gtest.h>

#include <string>

namespace tessark {
namespace {

// The addresses go only where they stand whole: the rest of the platform's words stay as they came.
TEST(ReportableOpenFailureTest, TakesOutOnlyWholeAddresses) {
  struct Case {
    const char* name;
    std::string reason;
    std::string pageAddress;
    std::string reported;
  };
  const std::string longPage = "https://e.com/a/b?c=d&e=" + std::string(300, 'f');
  const std::string captureUrl = "tessark://capture?url=u";
  // What touches an address decides whether it is whole. In the "repeated" row "uu" and "u's"
  // stay, since a letter or an in-word apostrophe carries the word on, while quotes and
  // punctuation end it. In the last row the page address "URL" also occurs in "<the URL>", so text
  // already put in must not be replaced again.
  const Case cases[] = {
      {"a short address inside words", "Operation not supported", "u", "Operation not supported"},
      {"a short address standing alone", "no handler for u (u)", "u", "no handler for <the URL> (<the URL>)"},
      {"a long address ending a sentence", "can't open " + longPage + ".", longPage, "can't open <the URL>."},
      {"a long address inside a longer one", "can't open " + longPage + "f or " + longPage + ".evil/", longPage,
       "can't open " + longPage + "f or " + longPage + ".evil/"},
      {"a longer address ending in it", "can't open x" + longPage, longPage, "can't open x" + longPage},
      {"repeated", "u, u; u: uu u's 'u'", "u", "<the URL>, <the URL>; <the URL>: uu u's '<the URL>'"},
      {"an address that is a word of the message", "Operation not supported", "not", "Operation <the URL> supported"},
      {"an apostrophe inside a word", "couldn't open it", "t", "couldn't open it"},
      {"the capture URL quoted", "Failed to open \xE2\x80\x9C" + captureUrl + "\xE2\x80\x9D or \"" + captureUrl + "\"",
       "u", "Failed to open \xE2\x80\x9C<the URL>\xE2\x80\x9D or \"<the URL>\""},
      {"the capture URL in words of another script", "caf\xC3\xA9" + captureUrl, "u", "caf\xC3\xA9" + captureUrl},
      {"a page address the stand-in holds", "no URL handler for tessark://capture?url=URL", "URL",
       "no <the URL> handler for <the URL>"},
  };
  for (const Case& c : cases) {
    const std::string url = c.pageAddress == "u" ? captureUrl : "tessark://capture?url=" + c.pageAddress;
    // Expected texts are written uncut; the row with two long addresses runs to 670 bytes.
    EXPECT_EQ(reportableOpenFailure(c.reason, url, c.pageAddress), c.reported.substr(0, kMaxOpenFailureReasonBytes))
        << c.name;
  }
}

// A note of our own (the launcher's, on an over-long URL) outlasts the cut of the platform's words.
TEST(ReportableOpenFailureTest, KeepsTheNoteWholeWithinTheLimit) {
  const std::string note = "(the URL is too long)";
  const std::string reported = reportableOpenFailure(std::string(kMaxOpenFailureReasonBytes, 'r'), "u", {}, note);
  // The note's 21 bytes and the joining space come out of the platform's words, so the result
  // fills the limit exactly.
  EXPECT_EQ(reported, std::string(kMaxOpenFailureReasonBytes - note.size() - 1, 'r') + " " + note);
  EXPECT_EQ(reportableOpenFailure("short", "u", {}, note), "short " + note);
}

}  // namespace
}  // namespace tessark
