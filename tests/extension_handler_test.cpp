/*
 * Runs extension requests in-process against a handler whose log sink, URL opener and temporary
 * directory are test doubles, then compares the reply, the log entries, the opened URLs and the
 * staged files. A shared fixture owns those doubles and lends them to a fresh handler for each
 * request, so what a test reads back afterwards comes from its own request. A table of cases
 * covers replies by the shape of the message, and separate tests cover captures whose page is
 * staged, cannot be staged or cannot be opened. The last tests write to a local datagram socket to
 * check the syslog sink's format and that it never blocks.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_url.h"
#include "capture/viewports_snapshot.h"
#include "common/json_reader.h"
#include "common/json_writer.h"
#include "extension/extension_log.h"
#include "extension/safari_web_extension_handler.h"
#include "platform/linux/unified_log_syslog.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace tessark::extension {
namespace {

// Must stay the first test in this file: it is only meaningful while no other test of the
// process has touched the handle yet (ctest runs each test in a process of its own).
TEST(ExtensionLog, RacingFirstUsesShareOneHandle) {
  constexpr int kThreads = 16;
  // The latch opens when the sixteenth thread arrives, so the first calls to log() overlap
  // closely. Without it, the early threads could be done before the later ones had even been
  // created.
  std::latch start(kThreads);
  std::vector<const UnifiedLog*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // `i` is captured by value because the loop changes it while the threads run; the rest is
    // shared by reference and outlives them thanks to the joins below.
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      // Each thread writes its own element of a vector sized beforehand, so no lock is needed;
      // join() makes the writes visible to the checks.
      seen[static_cast<std::size_t>(i)] = &log();
    });
  }
  for (auto& thread : threads) thread.join();

  for (const UnifiedLog* handle : seen) EXPECT_EQ(handle, seen.front());
  EXPECT_EQ(seen.front()->subsystem(), "com.zentravik.tessark.Extension");
  EXPECT_EQ(seen.front()->category(), "Handler");
  // A later call from the main thread must give the handle the race settled on.
  EXPECT_EQ(&log(), seen.front());
}

// Holds copies, because the sink receives the message as a view and the handle by reference, and
// neither has to outlive the write.
struct LogEntry {
  std::string subsystem;
  std::string category;
  LogType type;
  std::string message;
};

class RecordingLogSink final : public UnifiedLogSink {
public:
  void write(const UnifiedLog& handle, LogType type, std::string_view message) noexcept override {
    const std::lock_guard lock(mutex_);
    entries_.push_back({handle.subsystem(), handle.category(), type, std::string(message)});
  }
  // Returns a copy made under the lock, so callers can iterate without holding it while writes go
  // on.
  std::vector<LogEntry> entries() const {
    const std::lock_guard lock(mutex_);
    return entries_;
  }

private:
  mutable std::mutex mutex_;
  std::vector<LogEntry> entries_;
};

// Records each open and reports completion at once, as a quick desktop would: success, or
// `failure`.
class RecordingOpener final : public UrlOpener {
public:
  // The URL is recorded before the completion runs, so a failed open is counted in `urls` as well.
  // The completion runs before open() returns, which spares the tests any waiting.
  void open(const std::string& url, const OpenConfiguration&, OpenCompletion completion) override {
    urls.push_back(url);
    completion({failure});
  }
  std::vector<std::string> urls;
  std::optional<std::string> failure;
};

// A malformed literal marks the test as failed but yields a default value, since an ASSERT cannot
// be used in a function that returns one. Any top-level value is admitted because some cases send
// a bare 42, null or string.
JsonValue parsed(std::string_view json) {
  std::optional<JsonValue> value = parseJson(json, TopLevel::AnyValue);
  if (!value) ADD_FAILURE() << "bad JSON in the test itself: " << json;
  return value ? std::move(*value) : JsonValue();
}

ExtensionItem itemWith(std::string_view key, std::string_view messageJson) {
  ExtensionItem item;
  // The dictionary is optional and has to be created before set() can be called on it.
  item.userInfo.emplace();
  item.userInfo->set(std::string(key), parsed(messageJson));
  return item;
}

ExtensionItem messageItem(std::string_view messageJson) { return itemWith(kExtensionMessageKey, messageJson); }

// Gives the braces a definite type, so one list can mix ForeignInputItem and ExtensionItem, each
// converting to ExtensionInputItem.
std::vector<ExtensionInputItem> items(std::initializer_list<ExtensionInputItem> list) { return list; }

// Does not derive from testing::Test, so that the parameterised suite and the plain one can both
// inherit it beside their own GoogleTest base. GoogleTest builds a new fixture object for each
// test, so the recorders start empty.
class HandlerFixture {
protected:
  // The sink and opener are lent as pointers to fixture members, so a handler built from this must
  // not outlive the fixture.
  HandlerEnvironment environment() {
    HandlerEnvironment environment;
    environment.logSink = &sink;
    environment.opener = &opener;
    environment.temporaryDirectory = temp.path();
    return environment;
  }

  // Runs one request through a fresh handler and checks what every path owes: one completion,
  // carrying one item.
  ExtensionItem answer(std::vector<ExtensionInputItem> inputItems) {
    ExtensionContext context(std::move(inputItems));
    // The handler is a temporary that is gone when this statement ends, and the completions are
    // counted right after. A request therefore has to be answered before beginRequest() returns.
    SafariWebExtensionHandler(environment()).beginRequest(context);
    EXPECT_EQ(context.completionCount(), 1u);
    // Guards the front() calls below, which are undefined on an empty list. After two completions
    // the count check above has already failed the test, and the first reply is still returned for
    // the caller's comparisons.
    if (context.completionCount() == 0 || context.completions().front().size() != 1) {
      ADD_FAILURE() << "expected exactly one reply item";
      return {};
    }
    return context.completions().front().front();
  }

  // Checks subsystem, category and level of each entry on the way, so tests compare texts alone
  // and an entry at another level fails here.
  std::vector<std::string> loggedMessages() const {
    std::vector<std::string> messages;
    for (const LogEntry& entry : sink.entries()) {
      EXPECT_EQ(entry.subsystem, kExtensionLogSubsystem);
      EXPECT_EQ(entry.category, kExtensionLogCategory);
      EXPECT_EQ(entry.type, LogType::Error);
      messages.push_back(entry.message);
    }
    return messages;
  }

  std::vector<std::string> stagedFiles() const {
    std::vector<std::string> files;
    std::error_code ignored;
    // With an error code the iterator comes out empty instead of throwing when the directory is
    // missing, so a request that staged nothing gives an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(temp.file(kExtensionStagingDirectoryName), ignored)) {
      files.push_back(entry.path().string());
    }
    return files;
  }

  test::TempDir temp;
  RecordingLogSink sink;
  RecordingOpener opener;
};

// The reply's message as JSON text, or absent for the bare reply item.
std::optional<std::string> replyText(const ExtensionItem& reply) {
  if (!reply.userInfo) return std::nullopt;
  EXPECT_EQ(reply.userInfo->size(), 1u) << "the reply dictionary holds the message alone";
  const JsonValue* message = reply.userInfo->find(kExtensionMessageKey);
  // This marker and the one below are not valid JSON, so they cannot equal an expected reply, and
  // the failure output names the reason.
  if (message == nullptr) return "<no message under the message key>";
  return writeJson(*message).value_or("<unwritable>");
}

// One row of the table: what the handler is given, then what it must reply, log and open. An unset
// snapshot leaves the file absent, which differs from "[]": the first is answered {"ok":true}, the
// second also carries an empty viewports list.
struct OutcomeCase {
  std::string name;
  std::vector<ExtensionInputItem> inputItems;
  std::optional<std::string> snapshot;       // written to the snapshot file first
  std::optional<std::string> expectedReply;  // absent: the bare reply item
  std::vector<std::string> expectedLog;
  std::size_t expectedOpens = 0;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of a dump of its bytes.
void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.name; }

class HandlerOutcome : public HandlerFixture, public testing::TestWithParam<OutcomeCase> {};

TEST_P(HandlerOutcome, RepliesLogsAndDispatchesAsExpected) {
  const OutcomeCase& c = GetParam();
  // Has to come before the request, which reads the snapshot while it is being answered.
  if (c.snapshot) test::writeFile(temp.file(kViewportsSnapshotFileName), *c.snapshot);

  const ExtensionItem reply = answer(c.inputItems);

  // Replies are compared as text, so member order and spacing count too.
  EXPECT_EQ(replyText(reply), c.expectedReply);
  EXPECT_EQ(loggedMessages(), c.expectedLog);
  EXPECT_EQ(opener.urls.size(), c.expectedOpens);
}

const char kCaptureMessage[] = R"({"action":"capture","url":"https://example.com"})";
// The null note and the entry without a size show that viewports are forwarded without being
// completed or filtered. It is written without spaces because the reply is expected to contain
// this very text.
const char kPhoneSnapshot[] = R"([{"name":"Phone","width":390,"height":844,"note":null},{"name":"Desk"}])";

// The rows fall into groups. No message under the key in the first item gives the bare reply; a
// message of whatever type is acknowledged; only an action that is text and unknown is logged, so
// "Capture" is logged while the number 1 is not. The same capture message opens one URL as the
// first item and none as the second. Names must be unique and made of letters, digits or
// underscores, as GoogleTest requires of generated names.
INSTANTIATE_TEST_SUITE_P(
    ExtensionRequests, HandlerOutcome,
    testing::Values(
        OutcomeCase{"NoInputItems", {}, {}, std::nullopt, {}, 0},
        OutcomeCase{"FirstItemOfAnotherKind",
                    items({ForeignInputItem{}, messageItem(kCaptureMessage)}),
                    {},
                    std::nullopt,
                    {},
                    0},
        OutcomeCase{
            "MessageOnlyInSecondItem", items({ExtensionItem{}, messageItem(kCaptureMessage)}), {}, std::nullopt, {}, 0},
        OutcomeCase{"EmptyDictionary", items({ExtensionItem{JsonObject{}}}), {}, std::nullopt, {}, 0},
        OutcomeCase{"MessageUnderAnotherKey",
                    items({itemWith("msg", R"({"action":"getViewports"})")}),
                    kPhoneSnapshot,
                    std::nullopt,
                    {},
                    0},
        OutcomeCase{"MessageIsText", items({messageItem(R"("capture")")}), {}, R"({"ok":true})", {}, 0},
        OutcomeCase{"MessageIsNumber", items({messageItem("42")}), {}, R"({"ok":true})", {}, 0},
        OutcomeCase{"MessageIsList",
                    items({messageItem(std::string("[") + kCaptureMessage + "]")}),
                    {},
                    R"({"ok":true})",
                    {},
                    0},
        OutcomeCase{"MessageIsNull", items({messageItem("null")}), {}, R"({"ok":true})", {}, 0},
        OutcomeCase{"EmptyObject", items({messageItem("{}")}), {}, R"({"ok":true})", {}, 0},
        OutcomeCase{"NoAction", items({messageItem(R"({"url":"https://example.com"})")}), {}, R"({"ok":true})", {}, 0},
        OutcomeCase{"ActionIsNumber", items({messageItem(R"({"action":1})")}), {}, R"({"ok":true})", {}, 0},
        OutcomeCase{"ActionIsCapitalisedCapture",
                    items({messageItem(R"({"action":"Capture","url":"https://example.com"})")}),
                    {},
                    R"({"ok":true})",
                    {"Unknown action: Capture"},
                    0},
        OutcomeCase{"UnknownActionLoggedVerbatim",
                    items({messageItem(R"({"action":"%s %n %@"})")}),
                    {},
                    R"({"ok":true})",
                    {"Unknown action: %s %n %@"},
                    0},
        OutcomeCase{
            "EmptyActionText", items({messageItem(R"({"action":""})")}), {}, R"({"ok":true})", {"Unknown action: "}, 0},
        OutcomeCase{"CaptureHandedOff", items({messageItem(kCaptureMessage)}), {}, R"({"ok":true})", {}, 1},
        OutcomeCase{"FailedCaptureStillAcknowledged",
                    items({messageItem(R"({"action":"capture","html":"<p>page</p>"})")}),
                    {},
                    R"({"ok":true})",
                    {},
                    0},
        OutcomeCase{"ViewportsWithoutSnapshot",
                    items({messageItem(R"({"action":"getViewports"})")}),
                    {},
                    R"({"ok":true})",
                    {},
                    0},
        OutcomeCase{"ViewportsFromEmptySnapshot",
                    items({messageItem(R"({"action":"getViewports"})")}),
                    "[]",
                    R"({"ok":true,"viewports":[]})",
                    {},
                    0},
        OutcomeCase{"ViewportsPassedOnUnchanged",
                    items({messageItem(R"({"action":"getViewports"})")}),
                    kPhoneSnapshot,
                    std::string(R"({"ok":true,"viewports":)") + kPhoneSnapshot + "}",
                    {},
                    0},
        OutcomeCase{"ViewportsFromUnusableSnapshot",
                    items({messageItem(R"({"action":"getViewports"})")}),
                    R"({"viewports":[]})",
                    R"({"ok":true})",
                    {},
                    0}),
    [](const testing::TestParamInfo<OutcomeCase>& testCase) { return testCase.param.name; });

class HandlerCapture : public HandlerFixture, public testing::Test {};

TEST_F(HandlerCapture, StagesTheDomInTheExtensionsOwnDirectoryAndLogsNothing) {
  // The two escapes are the UTF-8 bytes of "é". The staged file must hold these same bytes after
  // the trip through JSON.
  const std::string html = "<p>caf\xC3\xA9</p>";
  const ExtensionItem reply =
      answer(items({messageItem(R"({"action":"capture","url":"https://example.com","html":")" + html + "\"}")}));

  EXPECT_EQ(replyText(reply), R"({"ok":true})");
  EXPECT_TRUE(loggedMessages().empty());
  const std::vector<std::string> staged = stagedFiles();
  // Fatal, because front() is called on the list next.
  ASSERT_EQ(staged.size(), 1u);
  EXPECT_EQ(test::readFile(staged.front()), html);
  ASSERT_EQ(opener.urls.size(), 1u);
  // The path is encoded with the helper for query values before the search, since the URL carries
  // it in that form.
  EXPECT_NE(opener.urls.front().find("htmlFile=" + percentEncodeQueryValue(staged.front())), std::string::npos)
      << opener.urls.front();
}

// Sets an environment variable for one test and puts back what was there.
class ScopedVariable {
public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv(), which may invalidate the pointer getenv() returned.
    // An unset variable leaves `saved_` empty, so the destructor can tell it from one set to "".
    if (const char* old = std::getenv(name)) saved_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (saved_) ::setenv(name_, saved_->c_str(), 1);
    else ::unsetenv(name_);
  }

private:
  // Kept as a pointer, not copied, so the name must outlive the object; a string literal does.
  const char* name_;
  std::optional<std::string> saved_;
};

TEST_F(HandlerCapture, BlockedStagingIsLoggedOnceAndTheCaptureGoesOn) {
  // A regular file under the staging directory's name keeps a directory from being created or used
  // there.
  test::writeFile(temp.file(kExtensionStagingDirectoryName), "a regular file in the way");
  test::writeFile(temp.file("cache"), "");  // and no private folder to be had instead
  // Pointing the cache home at a regular file blocks folders beneath it. The variable is restored
  // when the test body ends, before the fixture removes its directory.
  const ScopedVariable cacheHome("XDG_CACHE_HOME", temp.file("cache"));

  const ExtensionItem reply =
      answer(items({messageItem(R"({"action":"capture","url":"https://example.com","html":"<p>page</p>"})")}));

  EXPECT_EQ(replyText(reply), R"({"ok":true})");
  const std::vector<std::string> logged = loggedMessages();
  ASSERT_EQ(logged.size(), 1u);
  // rfind() with position 0 can match only at the start, so this is a "starts with" check.
  EXPECT_EQ(logged.front().rfind(kStagingFailureLogPrefix, 0), 0u) << logged.front();
  EXPECT_GT(logged.front().size(), std::strlen(kStagingFailureLogPrefix)) << "the failure's description is missing";
  ASSERT_EQ(opener.urls.size(), 1u);
  EXPECT_EQ(opener.urls.front().find("htmlFile="), std::string::npos) << opener.urls.front();
}

// The one capture outcome the sender hears of: the platform said the URL went nowhere. The page
// staged for it goes too. A capture refused for its request is still acknowledged (above).
TEST_F(HandlerCapture, AnOpenThatFailsIsRepliedAsAFailureAndLeavesNoStagedPage) {
  // Set before the request, because the opener reads it at the moment of the open.
  opener.failure = "no application is registered for tessark: URLs";

  const ExtensionItem reply =
      answer(items({messageItem(R"({"action":"capture","url":"https://example.com","html":"<p>page</p>"})")}));

  EXPECT_EQ(replyText(reply),
            R"({"ok":false,"error":"couldn't open the capture URL: no application is registered for tessark: URLs"})");
  // The failed open was tried once and not repeated.
  EXPECT_EQ(opener.urls.size(), 1u);
  EXPECT_TRUE(stagedFiles().empty());
  EXPECT_TRUE(loggedMessages().empty());
}

// A datagram socket standing in for the syslog daemon.
class FakeSyslogDaemon {
public:
  // Binding creates the socket file, so the directory must exist first, and the socket can receive
  // as soon as the constructor returns.
  explicit FakeSyslogDaemon(std::string path) : path_(std::move(path)) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds; the zero-initialised address supplies the
    // terminator. A test path therefore has to fit in 107 characters on Linux.
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ADD_FAILURE() << "bind";
    // Two seconds at most for a receive, so a datagram that never comes fails the test instead of
    // hanging it.
    const timeval wait{2, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  }
  ~FakeSyslogDaemon() { ::close(fd_); }

  // Takes one datagram per call. On a timeout recv() returns -1, which becomes size 0 and an empty
  // string.
  std::string receive() const {
    std::string datagram(65536, '\0');
    const ssize_t size = ::recv(fd_, datagram.data(), datagram.size(), 0);
    datagram.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    return datagram;
  }

private:
  std::string path_;
  int fd_ = -1;
};

// "Mmm dd hh:mm:ss", the day padded with a space.
bool looksLikeSyslogTimestamp(std::string_view text) {
  const std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const auto digit = [&](std::size_t at) { return text[at] >= '0' && text[at] <= '9'; };
  // Must precede the checks below, which index up to position 14 without testing the length.
  if (text.size() != 15) return false;
  const auto month = months.find(text.substr(0, 3));
  // A month must start at a multiple of three: "Mar" is found at 6 and accepted, while "anF" is
  // found at 1 and refused. In "Dec  8 03:00:00" position 4 is the padding space and position 5
  // the 8.
  return month != std::string_view::npos && month % 3 == 0 && text[3] == ' ' && (text[4] == ' ' || digit(4)) &&
         digit(5) && text[6] == ' ' && digit(7) && digit(8) && text[9] == ':' && digit(10) && digit(11) &&
         text[12] == ':' && digit(13) && digit(14);
}

// Built directly rather than through log(), so it leaves the shared handle untouched for the first
// test.
const UnifiedLog kHandlerLog(kExtensionLogSubsystem, kExtensionLogCategory);

TEST(SyslogUnifiedLogSink, SendsOneErrorDatagramNamingSubsystemAndCategory) {
  test::TempDir temp;
  FakeSyslogDaemon daemon(temp.file("log"));

  // The daemon is already bound, so the datagram waits in its queue until receive() collects it.
  SyslogUnifiedLogSink(temp.file("log")).write(kHandlerLog, LogType::Error, "Unknown action: fly");

  // "<11>" is the user facility at error severity; then "Mmm dd hh:mm:ss", then the tag.
  const std::string datagram = daemon.receive();
  // Stops before the substr() calls, since substr(19) throws on a shorter string.
  ASSERT_GT(datagram.size(), 20u) << datagram;
  EXPECT_EQ(datagram.substr(0, 4), "<11>") << datagram;
  EXPECT_TRUE(looksLikeSyslogTimestamp(datagram.substr(4, 15))) << datagram;
  // The priority takes 4 characters and the timestamp 15, so the tag begins at 19, with its
  // separating space.
  EXPECT_EQ(datagram.substr(19), " TessarkExtension[" + std::to_string(::getpid()) +
                                     "]: [com.zentravik.tessark.Extension:Handler] Unknown action: fly");
}

TEST(SyslogUnifiedLogSink, NeverBlocksOrComplainsWhenTheDaemonIsAbsentOrStuck) {
  test::TempDir temp;
  FakeSyslogDaemon stuck(temp.file("stuck"));  // never reads, so its queue fills up
  const std::string longMessage(4096, 'x');

  // Catches a sink that falls back to standard error when it cannot deliver. GetCapturedStderr()
  // below ends the capture.
  testing::internal::CaptureStderr();
  const auto started = std::chrono::steady_clock::now();
  // 2000 messages of 4096 bytes come to about 8 MB that nobody reads, so the stuck queue is full
  // long before the loop ends.
  for (int i = 0; i < 2000; ++i) {
    SyslogUnifiedLogSink(temp.file("stuck")).write(kHandlerLog, LogType::Error, longMessage);
    // Nothing is bound at this path, so this covers a daemon that is not running.
    SyslogUnifiedLogSink(temp.file("absent")).write(kHandlerLog, LogType::Error, longMessage);
  }
  const auto elapsed = std::chrono::steady_clock::now() - started;

  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // A write that blocked would block for good; the bound only has to tell that from a busy machine.
  EXPECT_LT(elapsed, test::kGenerousWait);
}

}  // namespace
}  // namespace tessark::extension
