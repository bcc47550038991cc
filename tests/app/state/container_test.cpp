/*
 * Checks the provider container through small holders and computed values: when a holder is built,
 * rebuilt, kept and discarded, and who is told of a change. A test makes a Container, listens to
 * or reads providers, changes state through a notifier and compares logs of builds, disposals and
 * notifications. Changes reach watchers before the changing call returns, while unobserved holders
 * usually go only when the event loop turns, so such tests call settle() first. Asynchronous
 * holders wait on a hand-driven clock that must be installed before they are built. Counters and
 * logs are globals or statics and have to be reset between uses.
 */
#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/state/container.h"
#include "app/utils/clock.h"
#include "tests/support/fake_crash_reporter.h"

using namespace vorlane;
using namespace vorlane::state;

namespace {

int g_counterBuilds = 0;
int g_counterDisposals = 0;

// The disposer is registered inside build(), so a rebuild registers it anew and the two globals
// count builds and the disposals that match them.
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

// The build counter is static and therefore counts over all ids: building "a" and "b" once each
// gives 2.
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
  // The counters outlive a single test, so without this reset the exact counts expected below
  // would depend on which tests ran earlier.
  void SetUp() override {
    g_counterBuilds = 0;
    g_counterDisposals = 0;
    Item::builds = 0;
  }
  // Several turns leave room for one discard to set off another, as when dropping doubledProvider
  // leaves counterProvider without an observer.
  static void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
};

TEST_F(ContainerTest, CreatesOnFirstUseAndDiscardsWhenUnobserved) {
  Container c;
  EXPECT_FALSE(c.exists(counterProvider));
  EXPECT_EQ(c.read(counterProvider), 0);
  EXPECT_TRUE(c.exists(counterProvider));
  // The second read comes before the loop has turned, so it finds the same holder and the build
  // count stays at 1.
  EXPECT_EQ(c.read(counterProvider), 0);
  EXPECT_EQ(g_counterBuilds, 1);
  settle();  // nothing listens: discarded on the loop
  EXPECT_FALSE(c.exists(counterProvider));
  EXPECT_EQ(g_counterDisposals, 1);
}

TEST_F(ContainerTest, KeepAliveHoldersSurviveWithoutObservers) {
  Container c;
  // Asking for the notifier creates the holder as a read does; no subscription is involved, so
  // only the KeepAlive lifetime can carry the 7 past settle().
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

// The two increments are told separately, 0 to 1 giving 2 and 1 to 2 giving 4, although the loop
// never turns between them: a change is passed on within the call that makes it.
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
  // The holder still has a listener, so it is disposed and built again at once; the counts are
  // checked before the next read to prove that. The 5 is lost and the state is back at build()'s
  // 0.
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
  // Equal arguments have to lead to the same holder, even though itemProvider("a") is evaluated
  // anew each time; comparing addresses shows it.
  EXPECT_EQ(&c.notifier(itemProvider("a")), &c.notifier(itemProvider("a")));
  // Both members are observed, so both are rebuilt right here: builds go from 2 to 4 while the
  // container still holds two holders.
  c.invalidateFamily(itemProvider);
  EXPECT_EQ(Item::builds, 4);
  EXPECT_EQ(c.size(), 2u);
}

TEST_F(ContainerTest, OverridesReplaceHoldersValuesAndFamilies) {
  class FakeCounter : public Counter {
   protected:
    // Replaces the base build() entirely, so a fake counter neither raises the build count nor
    // registers the disposer.
    int build() override { return 42; }
  };
  const Provider<std::string> nameProvider("nameProvider", [](Ref&) { return std::string("real"); });
  Container c({
      overrideWith(counterProvider, [] { return std::make_unique<FakeCounter>(); }),
      overrideWithValue(nameProvider, std::string("fake")),
      overrideFamily(itemProvider, [](const std::string& id) { return std::make_unique<Item>("fake-" + id); }),
  });
  EXPECT_EQ(c.read(counterProvider), 42);
  // doubledProvider is not overridden itself; it watches the counter through the same container
  // and so gets 42 * 2 = 84.
  EXPECT_EQ(c.read(doubledProvider), 84);
  EXPECT_EQ(c.read(nameProvider), "fake");
  EXPECT_EQ(c.read(itemProvider("x")), "item fake-x");
  // Overrides belong to the container they were given to, so a second one still runs the real
  // body.
  Container plain;
  EXPECT_EQ(plain.read(nameProvider), "real");
}

TEST_F(ContainerTest, DisposingTheContainerDisposesEveryHolder) {
  {
    Container c;
    auto sub = c.listen(doubledProvider, [](const int&, const int&) {});
    c.read(keptCounterProvider);
    // One build is the counter that doubledProvider watches, the other the kept counter. The loop
    // does not turn inside this scope, so both disposals come from the container's end, where
    // KeepAlive gives no protection.
    EXPECT_EQ(g_counterBuilds, 2);
  }
  EXPECT_EQ(g_counterDisposals, 2);
}

// The read enters at cycleB, which leads to cycleA, then cycleBRef, then cycleA again while that
// one is still being built. The size check shows that the failed builds leave no half-made holders
// behind.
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
  // Static, so that a test can set the clock and the failure switch without having the holder,
  // which the container creates. The clock must be set before the first read, since the build uses
  // it at once.
  static inline std::shared_ptr<ManualTime> time;
  static inline bool fail = false;

 protected:
  QCoro::Task<std::string> buildAsync() override {
    co_await time->wait(std::chrono::seconds(1));
    // The switch is read after the wait, so its value when the clock is advanced decides the
    // outcome, not its value when the build started.
    if (fail) throw std::runtime_error("no network");
    co_return std::string("loaded");
  }
};
const NotifierProvider<Loader> loaderProvider("loaderProvider");

TEST_F(ContainerTest, AsyncHoldersGoFromLoadingToDataOrError) {
  Loader::time = std::make_shared<ManualTime>();
  Container c;
  std::vector<std::string> seen;
  // Listening starts the first build, but the initial loading state is not a change and is not
  // told. The log therefore begins with "loaded", and "loading" appears only after the
  // invalidation.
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
  // The switch is static, so leaving it set would make later loads in the same process fail.
  Loader::fail = false;
}

TEST_F(ContainerTest, AsyncWorkOfADiscardedHolderIsLeftUnseen) {
  Loader::time = std::make_shared<ManualTime>();
  {
    Container c;
    c.read(loaderProvider);
    settle();
    EXPECT_FALSE(c.exists(loaderProvider));
    // Discarding the holder does not cancel its wait: the coroutine is still suspended on the
    // clock and resumes at the advance below.
    EXPECT_EQ(Loader::time->pendingWaits(), 1u);
    Loader::time->advance(std::chrono::seconds(1));  // must not touch the discarded holder
  }
  EXPECT_EQ(Loader::time->pendingWaits(), 0u);
}

// Each build answers with its number, the first one after the later ones.
class Reloader : public AsyncNotifier<int> {
 public:
  static inline std::shared_ptr<ManualTime> time;
  void again() { reload(); }

 protected:
  QCoro::Task<int> buildAsync() override {
    // The number is copied into a local because runs_ moves on when a reload starts while this
    // build is still waiting; returning runs_ would make the first build answer 2 as well.
    const int run = ++runs_;
    co_await time->wait(std::chrono::seconds(run == 1 ? 2 : 1));
    co_return run;
  }

 private:
  int runs_ = 0;
};
const NotifierProvider<Reloader> reloaderProvider("reloaderProvider");

TEST_F(ContainerTest, AReloadOvertakesTheBuildBeforeIt) {
  Reloader::time = std::make_shared<ManualTime>();
  Container c;
  std::vector<int> seen;
  auto sub = c.listen(reloaderProvider, [&](const AsyncValue<int>&, const AsyncValue<int>& next) {
    if (const int* v = next.valueOrNull()) seen.push_back(*v);
  });
  c.read(reloaderProvider);
  // Both builds start at time 0: the first is due after 2 s, the second after 1 s. The first
  // advance delivers 2, and the second ends the first build, whose 1 must not replace it.
  c.notifier(reloaderProvider).again();
  Reloader::time->advance(std::chrono::seconds(1));
  Reloader::time->advance(std::chrono::seconds(1));  // the first build ends now, overtaken
  EXPECT_EQ(seen, std::vector<int>{2});
  EXPECT_EQ(*c.read(reloaderProvider).valueOrNull(), 2);
}

TEST_F(ContainerTest, AFailingDisposerIsReportedAndTheRestStillRun) {
  auto reporter = fakes::FakeCrashReporter::install();
  int ran = 0;
  // The body captures a local by reference, so the container lives in an inner scope that ends
  // before the count is checked.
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
  ReportSink::install(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Flushes: a change marks what depends on it, which is rebuilt once, after what it watches.

// The diamond: A feeds B and C, D watches both.
const NotifierProvider<Counter> diamondA("diamondA");
// The factors make a half-updated diamond visible: A going from 0 to 1 moves the inputs from "1,0"
// to "2,10", while a run that saw only one new input would log "2,0" or "1,10".
const Provider<int> diamondB("diamondB", [](Ref& ref) { return ref.watch(diamondA) + 1; });
const Provider<int> diamondC("diamondC", [](Ref& ref) { return ref.watch(diamondA) * 10; });
std::vector<std::string> g_diamondRuns;  // the inputs each run of D's body saw: "B,C"
// Needed only by the asynchronous D, and must be set before that one is built.
std::shared_ptr<ManualTime> g_diamondTime;

std::string diamondInputs(Ref& ref) {
  std::string inputs = std::to_string(ref.watch(diamondB)) + "," + std::to_string(ref.watch(diamondC));
  g_diamondRuns.push_back(inputs);
  return inputs;
}
const Provider<std::string> syncDiamondD("syncDiamondD", [](Ref& ref) { return diamondInputs(ref); });
// Its work would be a request made with the inputs.
const AsyncProvider<std::string> asyncDiamondD("asyncDiamondD", [](Ref& ref) -> QCoro::Task<std::string> {
  // The inputs are watched and logged before the wait, so the log shows a started request even if
  // it never finishes.
  std::string inputs = diamondInputs(ref);
  co_await g_diamondTime->wait(std::chrono::seconds(1));
  co_return inputs;
});

std::string describe(const std::string& s) { return s; }
// The two overloads let the diamondCase template turn the state of either kind of D into text with
// the same call.
std::string describe(const AsyncValue<std::string>& v) {
  return v.when([] { return std::string("loading"); }, [](const std::string& s) { return s; },
                [](const AsyncError& e) { return "error: " + e.message; });
}

struct DiamondCase {
  const char* name;
  // Listens to D, logging what it is told, and returns D's state as text.
  std::function<Subscription(Container&, std::vector<std::string>& seen)> listenToD;
  std::function<std::string(Container&)> readD;
  std::vector<std::string> seenAfterChange;
};

// The provider is captured by reference and must outlive the returned case; the namespace-scope
// providers used here do.
template <typename P>
DiamondCase diamondCase(const char* name, const P& d, std::vector<std::string> seen) {
  return {name,
          [&d](Container& c, std::vector<std::string>& log) {
            return c.listen(d, [&log](const auto&, const auto& next) { log.push_back("D " + describe(next)); });
          },
          [&d](Container& c) { return describe(c.read(d)); }, std::move(seen)};
}

TEST_F(ContainerTest, ADiamondRebuildsItsBottomOnceFromTheNewInputs) {
  const DiamondCase cases[] = {
      diamondCase("synchronous", syncDiamondD, {"B sees D 2,10", "D 2,10"}),
      diamondCase("asynchronous", asyncDiamondD, {"B sees D loading", "D loading", "D 2,10"}),
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    g_diamondRuns.clear();
    g_diamondTime = std::make_shared<ManualTime>();
    Container c;
    std::vector<std::string> seen;
    auto d = tc.listenToD(c, seen);
    // A listener of B reads D: D is already rebuilt when it is told.
    auto b = c.listen(diamondB, [&](const int&, const int&) { seen.push_back("B sees D " + tc.readD(c)); });
    // Lets the asynchronous D finish its first load, so that the log cleared next holds only what
    // the change causes. The list of runs is not cleared, which is why it still starts with "1,0".
    g_diamondTime->advance(std::chrono::seconds(1));
    seen.clear();

    c.notifier(diamondA).increment();
    g_diamondTime->advance(std::chrono::seconds(1));
    EXPECT_EQ(g_diamondRuns, (std::vector<std::string>{"1,0", "2,10"}));  // one rebuild, one request
    EXPECT_EQ(seen, tc.seenAfterChange);
    EXPECT_EQ(tc.readD(c), "2,10");
    EXPECT_EQ(g_diamondTime->pendingWaits(), 0u);
  }
}

// A chain: link 0 watches the root, link n watches link n - 1.
std::vector<int> g_chainBuilds;  // in build order
const NotifierProvider<Counter> chainRoot("chainRoot");
// Integer division in link 0 can swallow a change: root 1 gives 1 / 2 = 0, the same as before, so
// nothing after it needs a rebuild. Root 2 gives 1, and link n becomes 1 + n, so link 99 ends at
// 100.
const ProviderFamily<int, int> chainLink("chainLink", [](Ref& ref, const int& n) {
  g_chainBuilds.push_back(n);
  return n == 0 ? ref.watch(chainRoot) / 2 : ref.watch(chainLink(n - 1)) + 1;
});

TEST_F(ContainerTest, AChainIsRebuiltOnceInOrderAndStopsWhereAValueStaysTheSame) {
  struct Case {
    const char* name;
    int length;
    int root;               // set after the chain is built
    std::size_t rebuilt;    // links rebuilt, from link 0 down
    std::vector<int> seen;  // what the last link's listener is told
    bool smallStack;        // run on a thread whose stack could not hold a recursion per link
  };
  const Case cases[] = {
      {"reaches the end", 100, 2, 100, {100}, false},
      {"absorbed by the first link", 100, 1, 1, {}, false},
      {"deep, on a small stack", 10000, 2, 10000, {10000}, true},
  };
  for (const auto& tc : cases) {
    auto run = [&tc] {
      // Set inside the lambda because gtest keeps traces per thread, and the lambda may run on
      // another one.
      SCOPED_TRACE(tc.name);
      Container c;
      // The links have no listener yet; they last until the subscription below because the loop
      // does not turn in between.
      for (int n = 0; n < tc.length; ++n) c.read(chainLink(n));  // from the top: no deep first build
      std::vector<int> seen;
      auto sub = c.listen(chainLink(tc.length - 1), [&](const int&, const int& next) { seen.push_back(next); });
      g_chainBuilds.clear();
      c.notifier(chainRoot).set(tc.root);
      std::vector<int> inOrder(tc.rebuilt);
      for (std::size_t i = 0; i < inOrder.size(); ++i) inOrder[i] = static_cast<int>(i);
      EXPECT_EQ(g_chainBuilds, inOrder);
      EXPECT_EQ(seen, tc.seen);
    };
    if (!tc.smallStack) {
      run();
      continue;
    }
    std::unique_ptr<QThread> thread(QThread::create(run));
    // 1 MiB for 10000 links leaves about 100 bytes per link, too little for nested rebuild calls.
    // The size has to be set before the thread starts.
    thread->setStackSize(1u << 20);
    thread->start();
    // Waiting here keeps the captured case alive while the thread runs, and keeps the shared build
    // log in the hands of one thread at a time.
    thread->wait();
  }
}

TEST_F(ContainerTest, AChangeMadeByAListenerIsTakenUpRightAfter) {
  g_diamondRuns.clear();
  Container c;
  std::vector<std::string> seen;
  // A listener of A keeps counting up to 3, from inside the flush.
  auto a = c.listen(diamondA, [&](const int& previous, const int& next) {
    seen.push_back("A " + std::to_string(previous) + "->" + std::to_string(next));
    // The bound ends the chain of changes: the listener raises 1 to 2 and 2 to 3, then stops.
    // Without it, each notification would cause another.
    if (next < 3) c.notifier(diamondA).increment();
  });
  auto d = c.listen(syncDiamondD, [&](const std::string& previous, const std::string& next) {
    seen.push_back("D " + previous + "->" + next);
  });
  c.notifier(diamondA).increment();
  EXPECT_EQ(c.read(diamondA), 3);
  EXPECT_EQ(c.read(syncDiamondD), "4,30");
  // D is rebuilt once for each value of A, and told only of the last.
  EXPECT_EQ(g_diamondRuns, (std::vector<std::string>{"1,0", "2,10", "3,20", "4,30"}));
  EXPECT_EQ(seen, (std::vector<std::string>{"A 0->1", "A 1->2", "A 2->3", "D 1,0->4,30"}));
}

// The member a view shows is observed only through the view's listener: when the view moves to
// another member, the old one goes, even though it is dirty too.
std::map<int, int> g_memberBuilds;
const NotifierProvider<Counter> pickedKey("pickedKey");
const Provider<int> memberBase("memberBase", [](Ref& ref) { return ref.watch(pickedKey) * 100; });
const ProviderFamily<int, int> pickedMember("pickedMember", [](Ref& ref, const int& k) {
  ++g_memberBuilds[k];
  return ref.watch(memberBase) + k;
});
// The view listens to the member instead of watching it, so a new member value does not rebuild
// the view; only a new key does. The empty listener is there to keep the member observed, and a
// rebuild with another key gives up the old one.
const Provider<int> memberView("memberView", [](Ref& ref) {
  const int k = ref.watch(pickedKey);
  ref.listen(pickedMember(k), [](const int&, const int&) {});
  return ref.read(pickedMember(k));
});

TEST_F(ContainerTest, AMemberDiscardedWhileDirtyIsNotRebuilt) {
  g_memberBuilds.clear();
  Container c;
  auto sub = c.listen(memberView, [](const int&, const int&) {});
  EXPECT_EQ(c.read(memberView), 0);
  // The key goes from 0 to 1, so the base becomes 100 and member 0 is marked for rebuilding. The
  // view moves to member 1 first, and member 0 is gone when the call returns, without a turn of
  // the loop and with its build count still 1.
  c.notifier(pickedKey).increment();
  EXPECT_FALSE(c.exists(pickedMember(0)));
  EXPECT_EQ(c.read(memberView), 101);  // the new member was built from the new base
  EXPECT_EQ(g_memberBuilds, (std::map<int, int>{{0, 1}, {1, 1}}));
}

TEST_F(ContainerTest, AFailingListenerIsReportedAndTheOthersAreStillTold) {
  auto reporter = fakes::FakeCrashReporter::install();
  Container c;
  int told = 0;
  auto failing = c.listen(counterProvider, [](const int&, const int&) { throw std::runtime_error("listener failed"); });
  auto other = c.listen(counterProvider, [&](const int&, const int&) { ++told; });
  c.notifier(counterProvider).increment();
  c.notifier(counterProvider).increment();
  EXPECT_EQ(told, 2);
  // Two reports for two changes: a listener that throws stays subscribed and is called again next
  // time.
  EXPECT_EQ(reporter->captured.size(), 2u);
  // Takes the fake out again, so that later tests do not report into it.
  ReportSink::install(nullptr);
}

}  // namespace
