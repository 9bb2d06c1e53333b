#include "capture/open_without_activating.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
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

Clock::duration timeOpen(UrlOpener& opener, const MonotonicClock& clock) {
  const auto started = Clock::now();
  openWithoutActivating(kUrl, opener, clock);
  return Clock::now() - started;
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

  EXPECT_LT(timeOpen(opener, clock), 1s);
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

  const auto waited = timeOpen(opener, clock);
  EXPECT_GE(waited, 150ms);
  EXPECT_LT(waited, 2s);
  expectOneRequestWithActivationOff(opener);

  // The call's stack is gone; the completion must find what it signals still alive.
  openWithoutActivating(kUrl + "&second", opener, clock);
  opener.completeHeld();
  EXPECT_EQ(opener.calls.size(), 2u);
}

TEST(OpenWithoutActivatingTest, GivesUpAfterEightSecondsWhenNoCompletionComes) {
  RecordingOpener opener(Completion::Held);

  const auto waited = timeOpen(opener, systemMonotonicClock());
  EXPECT_GE(waited, 8s);
  EXPECT_LT(waited, 9s);
  expectOneRequestWithActivationOff(opener);
}

}  // namespace
}  // namespace tessark
