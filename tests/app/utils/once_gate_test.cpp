#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include <string>
#include <vector>

#include "app/utils/once_gate.h"
#include "tests/support/fake_crash_reporter.h"

using namespace vorlane;

namespace once_gate_test {
namespace {

QCoro::Task<> waitAndNote(OnceGate& gate, std::vector<std::string>& seen, std::string name) {
  co_await gate;
  seen.push_back(std::move(name));
}

// The waiters run in the order they came, inside open() or each on a later turn, as the gate was
// made; a second open does nothing, and an await on an open gate goes straight on.
TEST(OnceGate, ResumesItsWaitersAsItWasMade) {
  struct Case {
    OnceGate::Resume resume;
    std::vector<std::string> atOpen;
  };
  const std::vector<Case> cases{{OnceGate::Resume::inOpen, {"a", "b", "opened"}},
                                {OnceGate::Resume::nextTurn, {"opened"}}};
  for (const Case& c : cases) {
    OnceGate gate(c.resume);
    std::vector<std::string> seen;
    QCoro::Task<> a = waitAndNote(gate, seen, "a");
    QCoro::Task<> b = waitAndNote(gate, seen, "b");
    EXPECT_TRUE(seen.empty());
    gate.open();
    seen.push_back("opened");
    EXPECT_EQ(seen, c.atOpen);
    ASSERT_TRUE(fakes::processEventsUntil([&] { return seen.size() == 3; }));
    gate.open();
    QCoro::Task<> late = waitAndNote(gate, seen, "late");
    EXPECT_EQ(seen.back(), "late");
    EXPECT_TRUE(a.isReady() && b.isReady() && late.isReady());
  }
}

}  // namespace
}  // namespace once_gate_test
