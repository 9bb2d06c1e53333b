#include "handoff/open_without_activating.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tessark {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

enum class Completion {
  Inline,    // inside open(), before the wait has started
  OnThread,  // at once, from a thread of the opener's
  Held,      // when the test says so
};

class RecordingOpener final : public UrlOpener {
public:
  explicit RecordingOpener(Completion completion) : completion_(completion) {}
  ~RecordingOpener() override {
    for (auto& thread : threads_) thread.join();
  }

  void open(const std::string& url, const OpenConfiguration& configuration, OpenCompletion completion) override {
    std::lock_guard lock(mutex_);
    calls.push_back({url, configuration.activates});
    switch (completion_) {
      case Completion::Inline: completion(); break;
      case Completion::OnThread: threads_.emplace_back(std::move(completion)); break;
      case Completion::Held: held_.push_back(std::move(completion)); break;
    }
  }

  // Runs the held completions from a thread, as a platform reporting late would.
  void completeHeld() {
    std::lock_guard lock(mutex_);
    for (auto& completion : held_) threads_.emplace_back(std::move(completion));
    held_.clear();
  }

  struct Call {
    std::string url;
    bool activates;
  };
  std::vector<Call> calls;

private:
  Completion completion_;
  std::mutex mutex_;
  std::vector<std::function<void()>> held_;
  std::vector<std::thread> threads_;
};

// Real steady time shifted back by `lag`, so a wait of kOpenCompletionWait ends `lag` early.
// Records whether the request had been handed over whenever it is read.
class RecordingClock final : public MonotonicClock {
public:
  RecordingClock(const RecordingOpener& opener, Clock::duration lag) : opener_(opener), lag_(lag) {}
  Clock::time_point now() const override {
    readsAfterOpen.push_back(!opener_.calls.empty());
    return Clock::now() - lag_;
  }
  mutable std::vector<bool> readsAfterOpen;

private:
  const RecordingOpener& opener_;
  Clock::duration lag_;
};

const std::string kUrl = "tessark://capture?url=https%3A%2F%2Fexample.com%2F&htmlFile=%2Ftmp%2Fa.html";

struct TimedOpen {
  Clock::duration waited;
  std::optional<OpenOutcome> outcome;
};

TimedOpen timeOpen(UrlOpener& opener, const MonotonicClock& clock) {
  const auto started = Clock::now();
  std::optional<OpenOutcome> outcome = openWithoutActivating(kUrl, opener, clock);
  return {Clock::now() - started, std::move(outcome)};
}

void expectOneRequestWithActivationOff(const RecordingOpener& opener) {
  ASSERT_EQ(opener.calls.size(), 1u);
  EXPECT_EQ(opener.calls[0].url, kUrl);
  EXPECT_FALSE(opener.calls[0].activates);
}

class PromptCompletionTest : public ::testing::TestWithParam<Completion> {};

TEST_P(PromptCompletionTest, ReturnsAsSoonAsTheOpenerReports) {
  RecordingOpener opener(GetParam());
  RecordingClock clock(opener, 0s);

  const TimedOpen open = timeOpen(opener, clock);
  EXPECT_LT(open.waited, 1s);
  ASSERT_TRUE(open.outcome.has_value());
  EXPECT_EQ(open.outcome->failure, std::nullopt);
  expectOneRequestWithActivationOff(opener);
  EXPECT_EQ(clock.readsAfterOpen, std::vector<bool>{true}) << "the deadline must count from the hand-over";
}

INSTANTIATE_TEST_SUITE_P(Completions, PromptCompletionTest, ::testing::Values(Completion::Inline, Completion::OnThread),
                         [](const auto& testCase) {
                           return std::string(testCase.param == Completion::Inline ? "InsideOpen"
                                                                                   : "FromAnotherThread");
                         });

TEST(OpenWithoutActivatingTest, ReturnsAtTheDeadlineAndShrugsOffALateCompletion) {
  RecordingOpener opener(Completion::Held);
  // Only 200 ms of the wait are left when the clock is read.
  RecordingClock clock(opener, kOpenCompletionWait - 200ms);

  const TimedOpen open = timeOpen(opener, clock);
  EXPECT_GE(open.waited, 150ms);
  EXPECT_LT(open.waited, 2s);
  EXPECT_EQ(open.outcome.has_value(), false) << "still pending is not an outcome";
  expectOneRequestWithActivationOff(opener);

  // The call's stack is gone; the completion must find what it signals still alive.
  openWithoutActivating(kUrl + "&second", opener, clock);
  opener.completeHeld();
  EXPECT_EQ(opener.calls.size(), 2u);
}

TEST(OpenWithoutActivatingTest, GivesUpAfterEightSecondsWhenNoCompletionComes) {
  RecordingOpener opener(Completion::Held);

  const TimedOpen open = timeOpen(opener, systemMonotonicClock());
  EXPECT_GE(open.waited, 8s);
  EXPECT_LT(open.waited, 9s);
  EXPECT_EQ(open.outcome.has_value(), false);
  expectOneRequestWithActivationOff(opener);
}

// An opener that reports a failure at once, with its reason.
class FailingOpener final : public UrlOpener {
public:
  void open(const std::string&, const OpenConfiguration&, OpenCompletion completion) override {
    completion({"no application handles it"});
  }
};

TEST(OpenWithoutActivatingTest, PassesOnAFailureReportedInTime) {
  FailingOpener opener;
  const std::optional<OpenOutcome> outcome = openWithoutActivating(kUrl, opener);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->failure, "no application handles it");
}

// An opener that keeps the completion, for the test to report through when it chooses.
class HeldOpener final : public UrlOpener {
public:
  void open(const std::string&, const OpenConfiguration&, OpenCompletion completion) override {
    held = std::move(completion);
  }
  std::optional<OpenCompletion> held;
};

// The clock the wait reads its deadline from, shifted back by `lag`; it can have the opener report
// just as the deadline is set, the latest moment a report can come before the wait.
class ReportingClock final : public MonotonicClock {
public:
  ReportingClock(HeldOpener& opener, Clock::duration lag, std::optional<std::string> failureOnRead)
      : opener_(opener), lag_(lag), failureOnRead_(std::move(failureOnRead)) {}
  Clock::time_point now() const override {
    if (failureOnRead_ && opener_.held) takenOnRead = (*opener_.held)({*failureOnRead_});
    return Clock::now() - lag_;
  }
  mutable std::optional<bool> takenOnRead;

private:
  HeldOpener& opener_;
  Clock::duration lag_;
  std::optional<std::string> failureOnRead_;
};

// However a failure's report and the deadline fall, the failure is never lost: the caller returns
// it, or the opener is told that the caller's wait had ended, so that it has the failure logged.
TEST(OpenWithoutActivatingTest, AFailureAtTheDeadlineIsReturnedOrRefusedToTheOpener) {
  struct Case {
    const char* name;
    Clock::duration lag;  // kOpenCompletionWait: the deadline has passed when it is set
    bool reportedAsTheDeadlineIsSet;
    bool returned;
  };
  const Case cases[] = {
      {"reported as the deadline is set, with the wait ahead", 0s, true, true},
      {"reported as the deadline is set, when it has passed", kOpenCompletionWait, true, true},
      {"reported once the deadline has passed", kOpenCompletionWait, false, false},
      {"reported once a deadline long passed", kOpenCompletionWait + 1s, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldOpener opener;
    const std::string failure = "no application handles it";
    ReportingClock clock(opener, c.lag, c.reportedAsTheDeadlineIsSet ? std::optional(failure) : std::nullopt);

    const std::optional<OpenOutcome> outcome = openWithoutActivating(kUrl, opener, clock);

    ASSERT_TRUE(opener.held);
    const bool taken = c.reportedAsTheDeadlineIsSet ? clock.takenOnRead.value_or(false) : (*opener.held)({failure});
    EXPECT_EQ(outcome.has_value(), c.returned);
    EXPECT_EQ(taken, c.returned) << "the failure is either returned or refused to the opener, never lost";
    if (outcome) {
      EXPECT_EQ(outcome->failure, failure);
    }
  }
}

// What an opener holds only to report through is released when the caller stops waiting, and
// only then: never after the report, once at most, and at once when the caller already left.
TEST(OpenCompletionTest, ReleasesWhatTheOpenerHoldsOnlyOnceTheCallerStopsWaiting) {
  std::optional<OpenCompletion> abandoned;
  int releases = 0;
  {
    OpenWait wait;
    abandoned = wait.completion();
    abandoned->whenAbandoned([&] { ++releases; });
    EXPECT_EQ(wait.waitUntil(Clock::now() + 10ms), std::nullopt);
    EXPECT_EQ(releases, 0) << "the caller is still there";
  }
  EXPECT_EQ(releases, 1);
  EXPECT_FALSE((*abandoned)({"late"})) << "lands harmlessly, refused";
  abandoned->whenAbandoned([&] { ++releases; });
  EXPECT_EQ(releases, 1) << "already reported: nothing left to release";

  std::optional<OpenCompletion> reported;
  {
    OpenWait wait;
    reported = wait.completion();
    reported->whenAbandoned([&] { ++releases; });
    EXPECT_TRUE((*reported)());
    EXPECT_FALSE((*reported)({"a second report"}));
    const std::optional<OpenOutcome> outcome = wait.waitUntil(Clock::now() + 1s);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->failure, std::nullopt) << "the first report wins";
  }
  EXPECT_EQ(releases, 1) << "reported before the caller left";

  // Between the deadline and the caller's leaving, a report is refused, and counts as one.
  std::optional<OpenCompletion> atTheDeadline;
  {
    OpenWait wait;
    atTheDeadline = wait.completion();
    atTheDeadline->whenAbandoned([&] { ++releases; });
    EXPECT_EQ(wait.waitUntil(Clock::now() + 10ms), std::nullopt);
    EXPECT_FALSE((*atTheDeadline)({"as the wait ended"}));
  }
  EXPECT_EQ(releases, 1) << "refused, but reported: the opener lets go of its things itself";

  std::optional<OpenCompletion> late;
  { late = OpenWait().completion(); }
  late->whenAbandoned([&] { ++releases; });
  EXPECT_EQ(releases, 2) << "the caller had already left";
}

}  // namespace
}  // namespace tessark
