#include "capture/open_without_activating.h"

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

  void open(const std::string& url, const OpenConfiguration& configuration,
            OpenCompletion completion) override {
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

INSTANTIATE_TEST_SUITE_P(Completions, PromptCompletionTest,
                         ::testing::Values(Completion::Inline, Completion::OnThread),
                         [](const auto& testCase) {
                           return std::string(testCase.param == Completion::Inline ? "InsideOpen" : "FromAnotherThread");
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
  (*abandoned)({"late"});  // lands harmlessly
  abandoned->whenAbandoned([&] { ++releases; });
  EXPECT_EQ(releases, 1) << "already reported: nothing left to release";

  std::optional<OpenCompletion> reported;
  {
    OpenWait wait;
    reported = wait.completion();
    reported->whenAbandoned([&] { ++releases; });
    (*reported)();
    (*reported)({"a second report"});
    const std::optional<OpenOutcome> outcome = wait.waitUntil(Clock::now() + 1s);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->failure, std::nullopt) << "the first report wins";
  }
  EXPECT_EQ(releases, 1) << "reported before the caller left";

  std::optional<OpenCompletion> late;
  { late = OpenWait().completion(); }
  late->whenAbandoned([&] { ++releases; });
  EXPECT_EQ(releases, 2) << "the caller had already left";
}

}  // namespace
}  // namespace tessark
