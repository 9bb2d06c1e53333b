/*
 * Drives handleCapture from JSON text to the URL handed to an opener, with a temporary staging
 * directory and an in-memory log in place of a real desktop. A test sets up opener_ or
 * environment_, sends requests through the fixture's capture(), then looks at the returned failure
 * text, the recorded URLs, the log lines and the staged files. These records pile up over the
 * calls of one test, so tests that send several requests clear them or look at the last entry.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "capture/capture_handler.h"
#include "handoff/open_without_activating.h"
#include "common/json_reader.h"
#include "tests/support/temp_dir.h"

namespace tessark {
namespace {

// Records each open and reports at once, as a quick desktop would: success, or `failure`.
class RecordingOpener final : public UrlOpener {
public:
  // Shares the calls list with open(), so a test can check the order of the two as well as their
  // presence.
  void prepare() override { calls.emplace_back("prepare"); }
  void open(const std::string& url, const OpenConfiguration& configuration, OpenCompletion completion) override {
    calls.emplace_back("open");
    urls.push_back(url);
    activates.push_back(configuration.activates);
    // Runs the completion before open() returns, so the handler has its answer without waiting. An
    // empty `failure` reports success; text reports a failed open with that reason.
    completion({failure});
  }
  std::vector<std::string> calls;
  std::vector<std::string> urls;
  std::vector<bool> activates;
  // Read at the moment of open(), so a test must set it before calling capture(). It stays in
  // force for later calls until changed.
  std::optional<std::string> failure;
};

class HandleCapture : public ::testing::Test {
protected:
  // The environment points back into the fixture: its log writes to logLines_ and its opener is
  // opener_. Tests may replace either before calling capture().
  HandleCapture() {
    environment_.staging = StagingLocation{dir_.path(), "tessark-chrome"};
    environment_.log = [this](std::string_view line) { logLines_.emplace_back(line); };
    environment_.opener = &opener_;
  }

  // The failure's text; its kind is kept in lastKind_.
  std::optional<std::string> capture(const std::string& requestText) {
    auto request = parseJson(requestText);
    EXPECT_TRUE(request && request->isObject()) << requestText;
    std::optional<CaptureFailure> failure = handleCapture(*request->object(), environment_);
    // Overwritten on every call, and emptied by a success, so it always describes the latest
    // capture.
    lastKind_ = failure ? std::optional(failure->kind) : std::nullopt;
    if (!failure) return std::nullopt;
    return failure->text;
  }

  // Only the path is formed here. The refusal test relies on the directory not existing until a
  // page is staged.
  std::string stagingDirectory() const { return dir_.file("tessark-chrome"); }

  std::vector<std::string> stagedFiles() const {
    std::vector<std::string> files;
    std::error_code ignored;
    // The error_code overload yields an empty range instead of throwing when the directory is
    // missing or is a regular file, so "nothing staged" reads as an empty list. The order of
    // entries is unspecified; tests that use a path first check that there is just one.
    for (const auto& entry : std::filesystem::directory_iterator(stagingDirectory(), ignored)) {
      files.push_back(entry.path().string());
    }
    return files;
  }

  test::TempDir dir_;
  RecordingOpener opener_;
  CaptureEnvironment environment_;
  std::vector<std::string> logLines_;
  std::optional<CaptureFailure::Kind> lastKind_;
};

TEST_F(HandleCapture, RefusesARequestWithoutAPageUrl) {
  // Covers an absent url, a number, an empty string and a list that holds a valid address. The
  // list is not unwrapped, and all four get the same text and kind.
  for (const char* request : {R"({"html":"<p>page</p>"})", R"({"url":5,"html":"<p>"})", R"({"url":"","html":"<p>"})",
                              R"({"url":["https://a"]})"}) {
    SCOPED_TRACE(request);
    EXPECT_EQ(capture(request), "no page URL in the request");
    EXPECT_EQ(lastKind_, CaptureFailure::Kind::NoPageUrl);
  }
  // A refusal leaves no trace: no open, no log line, and not even the staging directory, although
  // two of the requests carried html.
  EXPECT_TRUE(opener_.urls.empty());
  EXPECT_TRUE(logLines_.empty());
  EXPECT_FALSE(test::fileExists(stagingDirectory()));
}

TEST_F(HandleCapture, HandsOffAUrlAloneWithoutActivation) {
  EXPECT_EQ(capture(R"({"action":"capture","url":"https://example.com/a b"})"), std::nullopt);
  ASSERT_EQ(opener_.urls.size(), 1u);
  // Only the space is escaped. The colon and slashes of the page address stay literal in the query
  // value.
  EXPECT_EQ(opener_.urls[0], "tessark://capture?url=https://example.com/a%20b");
  EXPECT_FALSE(opener_.activates[0]);
  EXPECT_EQ(logLines_, std::vector<std::string>{"handing off " + opener_.urls[0]});
}

// The lists mix good and bad viewports: "No height" lacks a member and "Wide" has its height as
// text, so both are skipped, while 1440.7 is cut to 1440. The name "Max phone" becomes "Ma×
// phone", since a plain x separates name, width and height.
TEST_F(HandleCapture, CarriesEveryFieldAndStagesTheDom) {
  const std::string html = "<html>\n<p title=\"q\">caf\xC3\xA9 \xE2\x80\x94 x</p></html>";
  EXPECT_EQ(capture(R"({"action":"capture","url":"https://e.com/","title":"T","fullPage":true,"scrollY":1234.9,)"
                    R"("viewports":[{"name":"Max phone","width":430,"height":932},{"name":"No height","width":1},)"
                    R"({"name":"Wide","width":true,"height":"900"},{"name":"Desktop","width":1440.7,"height":900}],)"
                    R"("html":"<html>\n<p title=\"q\">café — x</p></html>"})"),
            std::nullopt);
  const auto files = stagedFiles();
  ASSERT_EQ(files.size(), 1u);
  // The file must hold the decoded string byte for byte, with real newlines and quotes where the
  // JSON had escapes, and UTF-8 for the accented letter and dash.
  EXPECT_EQ(test::readFile(files[0]), html);
  ASSERT_EQ(opener_.urls.size(), 1u);
  EXPECT_EQ(opener_.urls[0],
            "tessark://capture?url=https://e.com/&title=T&fullPage=1&scrollY=1234"
            "&viewports=Ma%C3%97%20phonex430x932,Desktopx1440x900&htmlFile=" +
                files[0]);
}

TEST_F(HandleCapture, FallsBackToAColdLoadWhenStagingFails) {
  // Occupying the directory's path with a regular file makes staging fail without touching
  // permissions, which would not stop a privileged user.
  test::writeFile(stagingDirectory(), "a regular file where the directory should be");
  EXPECT_EQ(capture(R"({"url":"https://e.com","html":"<p>"})"), std::nullopt);
  ASSERT_EQ(opener_.urls.size(), 1u);
  EXPECT_EQ(opener_.urls[0].find("htmlFile"), std::string::npos);
  // The order matters as well as the text: the staging failure is logged before the hand-off, and
  // the capture still succeeds.
  EXPECT_EQ(logLines_,
            (std::vector<std::string>{"couldn't stage the serialized DOM; falling back to a cold load of the URL",
                                      "handing off " + opener_.urls[0]}));
}

// extraMembers is raw JSON placed after "url":"u", and expectedQuery is all that must follow the
// question mark.
struct DroppedItemCase {
  const char* name;
  std::string extraMembers;
  std::string expectedQuery;
};

// Two levels of strictness apply to viewports. An element that is not an object voids the whole
// list, while an object with a bad member loses only itself; if no entry is left, the item goes
// too. Numbers accept JSON booleans, so width true with height false gives "cx1x0", but fullPage
// accepts only true and not 1.
TEST_F(HandleCapture, ABadOptionalValueDropsOnlyItsOwnItem) {
  const DroppedItemCase cases[] = {
      {"empty html stages nothing", R"("html":"")", "url=u"},
      {"html not text", R"("html":5)", "url=u"},
      {"title as a number", R"("title":7,"fullPage":true)", "url=u&fullPage=1"},
      {"fullPage as text", R"("fullPage":"true","scrollY":5)", "url=u&scrollY=5"},
      {"fullPage as a number", R"("fullPage":1)", "url=u"},
      {"scrollY as text", R"("scrollY":"100","title":"t")", "url=u&title=t"},
      {"scrollY as true counts as 1", R"("scrollY":true)", "url=u&scrollY=1"},
      {"a text element voids the list", R"("viewports":[{"name":"a","width":1,"height":2},"b"])", "url=u"},
      {"a null element voids the list", R"("viewports":[null])", "url=u"},
      {"viewports not a list", R"("viewports":{"name":"a","width":1,"height":2})", "url=u"},
      {"an element without height is skipped",
       R"("viewports":[{"name":"a","width":1},{"name":"b","width":3,"height":4}])", "url=u&viewports=bx3x4"},
      {"width as text is skipped, as true is 1",
       R"("viewports":[{"name":"a","width":"390","height":2},{"name":"c","width":true,"height":false}])",
       "url=u&viewports=cx1x0"},
      {"name as a number is skipped", R"("viewports":[{"name":1,"width":1,"height":2}])", "url=u"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both records must be emptied, since each case counts exactly one open and one log line.
    opener_.urls.clear();
    logLines_.clear();
    EXPECT_EQ(capture(R"({"url":"u",)" + c.extraMembers + "}"), std::nullopt);
    ASSERT_EQ(opener_.urls.size(), 1u);
    EXPECT_EQ(opener_.urls[0], "tessark://capture?" + c.expectedQuery);
    // The single line is the hand-off, so a dropped value is not logged, and html that is empty or
    // not text doesn't count as a staging failure.
    EXPECT_EQ(logLines_.size(), 1u);
  }
  EXPECT_TRUE(stagedFiles().empty());
}

// The sizes are the request's numbers truncated toward zero to 64-bit integers, so an integer
// literal that already fits comes through digit for digit, however far beyond 2^53 it lies.
TEST_F(HandleCapture, ViewportSizesKeepTheExactValueOfLargeIntegers) {
  // 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992, so these cases
  // fail if sizes ever pass through a double. Values beyond the 64-bit range stop at its nearest
  // end, as 18446744073709551615 does at 9223372036854775807.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"name":"n","width":9007199254740993,"height":1})", "nx9007199254740993x1"},
      {R"({"name":"n","width":-9007199254740993,"height":9223372036854775807})",
       "nx-9007199254740993x9223372036854775807"},
      {R"({"name":"n","width":18446744073709551615,"height":-9223372036854775808})",
       "nx9223372036854775807x-9223372036854775808"},
      {R"({"name":"n","width":123456789012345678901234,"height":-1.9})", "nx9223372036854775807x-1"},
  };
  for (const auto& [viewport, expected] : cases) {
    SCOPED_TRACE(viewport);
    opener_.urls.clear();
    EXPECT_EQ(capture(R"({"url":"u","viewports":[)" + viewport + "]}"), std::nullopt);
    ASSERT_EQ(opener_.urls.size(), 1u);
    EXPECT_EQ(opener_.urls[0], "tessark://capture?url=u&viewports=" + expected);
  }
}

TEST_F(HandleCapture, LogsAtMostTheFirst120CharactersOfTheUrl) {
  const std::string prefix = "tessark://capture?url=";
  // The prefix is 22 characters long, so 98 letters bring the URL to exactly 120.
  const std::string fits(120 - prefix.size(), 'a');
  EXPECT_EQ(capture(R"({"url":")" + fits + R"("})"), std::nullopt);
  EXPECT_EQ(logLines_.back(), "handing off " + prefix + fits);

  EXPECT_EQ(capture(R"({"url":")" + fits + R"(b"})"), std::nullopt);
  // With one more letter the URL is 121 long and the log line is the same as before, with no mark
  // for the cut. The opener must still get all 121.
  EXPECT_EQ(logLines_.back(), "handing off " + prefix + fits);
  EXPECT_EQ(opener_.urls.back(), prefix + fits + "b");
}

// The platform said the URL went nowhere: the capture fails with its reason, which its caller
// replies with and logs (the handler's own log has only the hand-off), and the page staged for it goes, since no application will ever read it. Reasons that name the
// capture URL or the page address (GIO's and the workspace's messages can) name neither.
TEST_F(HandleCapture, AnOpenThatFailsFailsTheCaptureAndRemovesItsStagedPage) {
  // The address has a query with "=", which the capture URL writes as %3D. The page address and
  // the capture URL are therefore different texts, and the reason has to be searched for both.
  const std::string page = "https://e.com/private?token=s3cret";
  opener_.failure = "no application handles tessark: URLs";
  const std::optional<std::string> plain = capture(R"({"url":")" + page + R"(","html":"<p>page</p>"})");
  EXPECT_EQ(plain, "couldn't open the capture URL: no application handles tessark: URLs");
  EXPECT_EQ(lastKind_, CaptureFailure::Kind::OpenFailed);
  EXPECT_TRUE(stagedFiles().empty());
  EXPECT_EQ(logLines_.size(), 1u);
  EXPECT_EQ(logLines_.back().rfind("handing off ", 0), 0u) << logLines_.back();

  // Written out by hand so that the test checks the escaped form and not whatever the handler
  // produced.
  const std::string captureUrl = "tessark://capture?url=https://e.com/private?token%3Ds3cret";
  // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
  // "caf" would be read as part of it. The tail has two invalid bytes, \xC3 before "(" and \xFF;
  // each becomes U+FFFD, while the valid é stays.
  opener_.failure = "can't open \"" + captureUrl + "\" for " + page +
                    "\n\x01"
                    "caf\xC3\xA9 \xC3(\xFF";
  logLines_.clear();
  const std::optional<std::string> named = capture(R"({"url":")" + page + R"("})");
  EXPECT_EQ(named,
            "couldn't open the capture URL: can't open \"<the URL>\" for <the URL>\\n\\x01caf\xC3\xA9 "
            "\xEF\xBF\xBD(\xEF\xBF\xBD");
  // The hand-off line does name the URL; only the reason has it replaced.
  EXPECT_EQ(logLines_, (std::vector<std::string>{"handing off " + captureUrl}));
}

TEST_F(HandleCapture, AnOpenFailureReasonIsCutOnACharacterBoundary) {
  // The two-byte é starts at the last byte within the limit, so it would end one byte past it. The
  // whole character goes, leaving one byte of the limit unused.
  opener_.failure = std::string(kMaxOpenFailureReasonBytes - 1, 'r') + "\xC3\xA9 and more";
  const std::optional<std::string> failure = capture(R"({"url":"https://e.com"})");
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, kOpenFailedLogPrefix + std::string(kMaxOpenFailureReasonBytes - 1, 'r'));
}

// An open still pending when the wait runs out may yet reach the application, which will want the
// page: the capture counts as handed off and the page stays.
TEST_F(HandleCapture, AnOpenStillPendingAtTheDeadlineSucceedsAndKeepsThePage) {
  // Keeps the completion instead of running it, which leaves the open pending for as long as the
  // test likes.
  class SilentOpener final : public UrlOpener {
  public:
    void open(const std::string&, const OpenConfiguration&, OpenCompletion completion) override {
      held = std::move(completion);
    }
    std::optional<OpenCompletion> held;
  } silent;
  // Reports a time kOpenCompletionWait in the past, so a deadline set at now() plus that wait
  // falls at about the real present and the test needn't sit through it.
  class DeadlineAlreadyNear final : public MonotonicClock {
  public:
    std::chrono::steady_clock::time_point now() const override {
      return std::chrono::steady_clock::now() - kOpenCompletionWait;
    }
  } clock;
  environment_.opener = &silent;
  environment_.clock = &clock;
  EXPECT_EQ(capture(R"({"url":"https://e.com","html":"<p>page</p>"})"), std::nullopt);
  EXPECT_EQ(stagedFiles().size(), 1u);
  ASSERT_TRUE(silent.held);
  (*silent.held)({"too late to matter"});
  // The completion has just reported a failure after capture() returned. It must be harmless to
  // call then, and must not remove a page the application may be reading.
  EXPECT_EQ(stagedFiles().size(), 1u);
}

// The opener is told early, so its set-up can overlap the staging; a refused request opens nothing.
TEST_F(HandleCapture, PreparesTheOpenerOnlyForACaptureThatWillOpen) {
  EXPECT_EQ(capture(R"({"url":"https://e.com","html":"<p>"})"), std::nullopt);
  // One prepare and one open, in that order; a capture must not prepare twice or after the open.
  EXPECT_EQ(opener_.calls, (std::vector<std::string>{"prepare", "open"}));
  opener_.calls.clear();
  EXPECT_EQ(capture(R"({"html":"<p>"})"), "no page URL in the request");
  EXPECT_TRUE(opener_.calls.empty());
}

// Both a staging failure and an open failure occur with an empty log function, so each place that
// logs must cope with having none. The staging failure still reaches reportStagingFailure once,
// and the open failure still comes back as the result.
TEST_F(HandleCapture, StaysSilentWithoutALog) {
  environment_.log = nullptr;
  opener_.failure = "no application";
  test::writeFile(stagingDirectory(), "blocks staging");
  std::vector<std::string> reported;
  environment_.reportStagingFailure = [&](std::string_view description) { reported.emplace_back(description); };
  EXPECT_EQ(capture(R"({"url":"u","html":"<p>"})"), "couldn't open the capture URL: no application");
  EXPECT_EQ(opener_.urls.size(), 1u);
  EXPECT_EQ(reported.size(), 1u);
  EXPECT_TRUE(logLines_.empty());
}

}  // namespace
}  // namespace tessark
