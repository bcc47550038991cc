/*
 * Checks that a coroutine passed to resumeOnNextTurn continues from the event loop and not inside
 * the call, and that it stays suspended if its context is destroyed first. Each case starts a
 * coroutine that suspends at once, may destroy the context, then queues a marker behind the
 * resumption. Once the marker has run, a flag that is still false means the resumption was
 * dropped, not merely late.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

#include "app/utils/async.h"
#include "tests/support/fake_crash_reporter.h"

using namespace vorlane;

namespace async_test {
namespace {

// A frame that runs until its first suspension and stays for the test to destroy.
struct Frame {
  struct promise_type {
    Frame get_return_object() { return Frame{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    // Keeps the frame alive after the body ends, so the test can still read done() and must call
    // destroy() itself.
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  std::coroutine_handle<promise_type> handle;
};

// Suspends and asks to be resumed on the next turn, through `context` when one is given.
struct Later {
  QObject* context;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const {
    if (context) {
      resumeOnNextTurn(h, *context);
    } else {
      resumeOnNextTurn(h);
    }
  }
  void await_resume() const noexcept {}
};

Frame resumeLater(QObject* context, bool* resumed) {
  co_await Later{context};
  *resumed = true;
}

// True once every call queued before this one has run.
std::shared_ptr<bool> markerAfterQueued() {
  // Shared with the queued lambda, so the flag outlives a test that stops before the lambda runs.
  auto ran = std::make_shared<bool>(false);
  // A direct call would run the lambda at once, ahead of the resumption it must follow.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [ran] { *ran = true; }, Qt::QueuedConnection);
  return ran;
}

TEST(ResumeOnNextTurn, ResumesAfterTheCallReturnedUnlessItsContextWentFirst) {
  const struct {
    const char* name;
    bool withContext;
    bool contextGoes;
    bool resumes;
  } cases[] = {
      {"on the application", false, false, true},
      {"on a context that stays", true, false, true},
      {"on a context destroyed before the turn", true, true, false},
  };
  for (const auto& c : cases) {
    auto context = std::make_unique<QObject>();
    bool resumed = false;
    Frame frame = resumeLater(c.withContext ? context.get() : nullptr, &resumed);
    EXPECT_FALSE(resumed) << c.name;
    if (c.contextGoes) context.reset();
    const auto marker = markerAfterQueued();
    ASSERT_TRUE(fakes::processEventsUntil([&] { return *marker; })) << c.name;
    EXPECT_EQ(resumed, c.resumes) << c.name;
    EXPECT_EQ(frame.handle.done(), c.resumes) << c.name;
    // Also frees the frame of the dropped case, still suspended at its co_await.
    frame.handle.destroy();
  }
}

}  // namespace
}  // namespace async_test
