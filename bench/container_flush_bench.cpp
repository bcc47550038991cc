// One flush of the state container: a change of one root rebuilding many holders, in a wide
// graph (every holder watches the root) and a deep one (a chain), and the cost of a change that
// stops at the first holder (the rest is marked and settled, not rebuilt).

#include <benchmark/benchmark.h>

#include "app/state/container.h"

using namespace vorlane::state;

namespace {

class FlushRoot : public StateHolder<int> {
 public:
  void increment() { setState(state() + 1); }

 protected:
  int build() override { return 0; }
};
const NotifierProvider<FlushRoot> flushRoot("flushRoot", Lifetime::KeepAlive);

const ProviderFamily<int, int> wideMember(
    "wideMember", [](Ref& ref, const int& n) { return ref.watch(flushRoot) + n; }, Lifetime::KeepAlive);
const ProviderFamily<int, int> chainLink(
    "chainLink", [](Ref& ref, const int& n) { return n == 0 ? ref.watch(flushRoot) : ref.watch(chainLink(n - 1)) + 1; },
    Lifetime::KeepAlive);
// The first link's value never changes: the change stops there.
const ProviderFamily<int, int> absorbedLink(
    "absorbedLink",
    [](Ref& ref, const int& n) {
      return n == 0 ? (ref.watch(flushRoot) < 0 ? 1 : 0) : ref.watch(absorbedLink(n - 1)) + 1;
    },
    Lifetime::KeepAlive);

// Every member has a listener: each flush rebuilds and tells all of them.
void BM_FlushWide(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  Container c;
  std::int64_t told = 0;
  std::vector<Subscription> subs;
  for (int n = 0; n < width; ++n) {
    subs.push_back(c.listen(wideMember(n), [&told](const int&, const int&) { ++told; }));
  }
  for (auto _ : state) c.notifier(flushRoot).increment();
  if (told != static_cast<std::int64_t>(state.iterations()) * width) state.SkipWithError("listeners missed a change");
  state.counters["holders/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * width, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FlushWide)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

template <typename Family>
void flushChain(benchmark::State& state, const Family& link) {
  const int length = static_cast<int>(state.range(0));
  Container c;
  for (int n = 0; n < length; ++n) c.read(link(n));  // from the top: the first build does not recurse deeply
  std::int64_t told = 0;
  auto sub = c.listen(link(length - 1), [&told](const int&, const int&) { ++told; });
  for (auto _ : state) c.notifier(flushRoot).increment();
  benchmark::DoNotOptimize(told);
  state.counters["holders/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * length, benchmark::Counter::kIsRate);
}

// A chain: each link is rebuilt after the one it watches, the last one's listener told once.
void BM_FlushDeep(benchmark::State& state) { flushChain(state, chainLink); }
BENCHMARK(BM_FlushDeep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FlushDeepStoppedAtTheTop(benchmark::State& state) { flushChain(state, absorbedLink); }
BENCHMARK(BM_FlushDeepStoppedAtTheTop)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
