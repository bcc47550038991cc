#include <QCoreApplication>

#include <gtest/gtest.h>

#include <string>

#include "app/state/container.h"
#include "app/utils/clock.h"
#include "tests/support/fake_crash_reporter.h"

using namespace vorlane;
using namespace vorlane::state;

namespace {

int g_counterBuilds = 0;
int g_counterDisposals = 0;

class Counter : public StateHolder<int> {
 public:
  void increment() { setState(state() + 1); }
  void set(int v) { setState(v); }

 protected:
  int build() override {
    ++g_counterBuilds;
    ref().onDispose([] { ++g_counterDisposals; });
    return 0;
  }
};

const NotifierProvider<Counter> counterProvider("counterProvider");
const NotifierProvider<Counter> keptCounterProvider("keptCounterProvider", Lifetime::KeepAlive);

// Depends on the counter: doubled.
const Provider<int> doubledProvider("doubledProvider", [](Ref& ref) { return ref.watch(counterProvider) * 2; });

class Item : public StateHolder<std::string> {
 public:
  explicit Item(const std::string& id) : id_(id) {}
  static inline int builds = 0;

 protected:
  std::string build() override {
    ++builds;
    return "item " + id_;
  }

 private:
  std::string id_;
};

const NotifierFamily<Item, std::string> itemProvider("itemProvider");

class ContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_counterBuilds = 0;
    g_counterDisposals = 0;
    Item::builds = 0;
  }
  static void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
};

TEST_F(ContainerTest, CreatesOnFirstUseAndDiscardsWhenUnobserved) {
  Container c;
  EXPECT_FALSE(c.exists(counterProvider));
  EXPECT_EQ(c.read(counterProvider), 0);
  EXPECT_TRUE(c.exists(counterProvider));
  EXPECT_EQ(c.read(counterProvider), 0);
  EXPECT_EQ(g_counterBuilds, 1);
  settle();  // nothing listens: discarded on the loop
  EXPECT_FALSE(c.exists(counterProvider));
  EXPECT_EQ(g_counterDisposals, 1);
}

TEST_F(ContainerTest, KeepAliveHoldersSurviveWithoutObservers) {
  Container c;
  c.notifier(keptCounterProvider).set(7);
  settle();
  EXPECT_TRUE(c.exists(keptCounterProvider));
  EXPECT_EQ(c.read(keptCounterProvider), 7);
}

TEST_F(ContainerTest, ListenersAreToldOfChangesWithPreviousAndNext) {
  Container c;
  std::vector<std::pair<int, int>> seen;
  auto sub = c.listen(counterProvider, [&](const int& prev, const int& next) { seen.emplace_back(prev, next); });
  c.notifier(counterProvider).increment();
  c.notifier(counterProvider).set(1);  // equal state: no notification
  c.notifier(counterProvider).increment();
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}));
  settle();
  EXPECT_TRUE(c.exists(counterProvider));  // kept while subscribed
  sub.close();
  settle();
  EXPECT_FALSE(c.exists(counterProvider));
}

TEST_F(ContainerTest, WatchersAreRebuiltWhenTheirDependencyChanges) {
  Container c;
  std::vector<int> seen;
  auto sub = c.listen(doubledProvider, [&](const int&, const int& next) { seen.push_back(next); });
  EXPECT_EQ(c.read(doubledProvider), 0);
  c.notifier(counterProvider).increment();
  c.notifier(counterProvider).increment();
  EXPECT_EQ(c.read(doubledProvider), 4);
  EXPECT_EQ(seen, (std::vector<int>{2, 4}));
  // The watched counter is kept alive by its dependent.
  settle();
  EXPECT_TRUE(c.exists(counterProvider));
  sub.close();
  settle();
  EXPECT_FALSE(c.exists(doubledProvider));
  EXPECT_FALSE(c.exists(counterProvider));
}

TEST_F(ContainerTest, InvalidateRebuildsObservedHoldersAndDropsOthers) {
  Container c;
  auto sub = c.listen(counterProvider, [](const int&, const int&) {});
  c.notifier(counterProvider).set(5);
  c.invalidate(counterProvider);
  EXPECT_EQ(g_counterDisposals, 1);
  EXPECT_EQ(g_counterBuilds, 2);
  EXPECT_EQ(c.read(counterProvider), 0);
  sub.close();
  c.notifier(keptCounterProvider).set(3);
  c.invalidate(keptCounterProvider);  // kept alive counts as observed
  EXPECT_EQ(c.read(keptCounterProvider), 0);
}

TEST_F(ContainerTest, FamiliesAreKeyedByArgumentAndInvalidatedAsAWhole) {
  Container c;
  auto a = c.listen(itemProvider("a"), [](const std::string&, const std::string&) {});
  auto b = c.listen(itemProvider("b"), [](const std::string&, const std::string&) {});
  EXPECT_EQ(c.read(itemProvider("a")), "item a");
  EXPECT_EQ(c.read(itemProvider("b")), "item b");
  EXPECT_EQ(Item::builds, 2);
  EXPECT_EQ(&c.notifier(itemProvider("a")), &c.notifier(itemProvider("a")));
  c.invalidateFamily(itemProvider);
  EXPECT_EQ(Item::builds, 4);
  EXPECT_EQ(c.size(), 2u);
}

TEST_F(ContainerTest, OverridesReplaceHoldersValuesAndFamilies) {
  class FakeCounter : public Counter {
   protected:
    int build() override { return 42; }
  };
  const Provider<std::string> nameProvider("nameProvider", [](Ref&) { return std::string("real"); });
  Container c({
      overrideWith(counterProvider, [] { return std::make_unique<FakeCounter>(); }),
      overrideWithValue(nameProvider, std::string("fake")),
      overrideFamily(itemProvider, [](const std::string& id) { return std::make_unique<Item>("fake-" + id); }),
  });
  EXPECT_EQ(c.read(counterProvider), 42);
  EXPECT_EQ(c.read(doubledProvider), 84);
  EXPECT_EQ(c.read(nameProvider), "fake");
  EXPECT_EQ(c.read(itemProvider("x")), "item fake-x");
  Container plain;
  EXPECT_EQ(plain.read(nameProvider), "real");
}

TEST_F(ContainerTest, DisposingTheContainerDisposesEveryHolder) {
  {
    Container c;
    auto sub = c.listen(doubledProvider, [](const int&, const int&) {});
    c.read(keptCounterProvider);
    EXPECT_EQ(g_counterBuilds, 2);
  }
  EXPECT_EQ(g_counterDisposals, 2);
}

TEST_F(ContainerTest, ACycleIsAnErrorNotARecursion) {
  extern const Provider<int> cycleA;
  static const Provider<int> cycleB("cycleB", [](Ref& ref) { return ref.watch(cycleA); });
  Container c;
  EXPECT_THROW(c.read(cycleB), std::logic_error);
  EXPECT_EQ(c.size(), 0u);
}
const Provider<int> cycleA("cycleA", [](Ref& ref) {
  extern const Provider<int> cycleBRef;
  return ref.watch(cycleBRef);
});
const Provider<int> cycleBRef("cycleBRef", [](Ref& ref) { return ref.watch(cycleA); });

class Loader : public AsyncNotifier<std::string> {
 public:
  static inline std::shared_ptr<ManualTime> time;
  static inline bool fail = false;

 protected:
  QCoro::Task<std::string> buildAsync() override {
    co_await time->wait(std::chrono::seconds(1));
    if (fail) throw std::runtime_error("no network");
    co_return std::string("loaded");
  }
};
const NotifierProvider<Loader> loaderProvider("loaderProvider");

TEST_F(ContainerTest, AsyncHoldersGoFromLoadingToDataOrError) {
  Loader::time = std::make_shared<ManualTime>();
  Container c;
  std::vector<std::string> seen;
  auto sub = c.listen(loaderProvider, [&](const AsyncValue<std::string>&, const AsyncValue<std::string>& next) {
    seen.push_back(next.when([] { return std::string("loading"); }, [](const std::string& s) { return s; },
                             [](const AsyncError& e) { return "error: " + e.message; }));
  });
  EXPECT_TRUE(c.read(loaderProvider).isLoading());
  Loader::time->advance(std::chrono::seconds(1));
  EXPECT_EQ(*c.read(loaderProvider).valueOrNull(), "loaded");
  Loader::fail = true;
  c.invalidate(loaderProvider);
  Loader::time->advance(std::chrono::seconds(1));
  EXPECT_EQ(seen, (std::vector<std::string>{"loaded", "loading", "error: no network"}));
  Loader::fail = false;
}

TEST_F(ContainerTest, AsyncWorkOfADiscardedHolderIsLeftUnseen) {
  Loader::time = std::make_shared<ManualTime>();
  {
    Container c;
    c.read(loaderProvider);
    settle();
    EXPECT_FALSE(c.exists(loaderProvider));
    EXPECT_EQ(Loader::time->pendingWaits(), 1u);
    Loader::time->advance(std::chrono::seconds(1));  // must not touch the discarded holder
  }
  EXPECT_EQ(Loader::time->pendingWaits(), 0u);
}

TEST_F(ContainerTest, AFailingDisposerIsReportedAndTheRestStillRun) {
  auto reporter = fakes::FakeCrashReporter::install();
  int ran = 0;
  const Provider<int> p("p", [&](Ref& ref) {
    ref.onDispose([] { throw std::runtime_error("dispose failed"); });
    ref.onDispose([&] { ++ran; });
    return 1;
  });
  {
    Container c;
    c.read(p);
  }
  EXPECT_EQ(ran, 1);
  ASSERT_EQ(reporter->captured.size(), 1u);
  EXPECT_EQ(reporter->captured[0].message, "dispose failed");
  CrashReporter::install(nullptr);
}

}  // namespace
