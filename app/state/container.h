#pragma once

// The one state container. Every state holder lives in it, created on first use through its
// handle (a provider, or a family member keyed by an argument) and discarded once nothing observes
// it, unless it is kept alive. Holders publish one immutable state value; observers `listen` to
// changes, holders `watch` other holders and are rebuilt when those change, and `read` peeks.
// Everything runs on the one UI event loop: no locks.
//
// A change (a new state, an invalidation) only marks what depends on it dirty. The container then
// flushes, synchronously once the outermost change, build or flush is done: every dirty holder is
// rebuilt at most once, after everything it watches, and only if one of those really changed;
// then each changed holder's listeners are told once, of its final state. Changes made while
// flushing are taken up in another round of the same flush. Reading a dirty holder rebuilds it
// first, so nothing ever sees a mix of new and old states.

#include <QObject>

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/state/async_value.h"
#include "app/state/work_guard.h"

namespace vorlane::state {

class Container;
class Element;
class Ref;

enum class Lifetime { AutoDispose, KeepAlive };

// ---------------------------------------------------------------------------------------------
// Identity of a handle.

class ArgBase {
 public:
  virtual ~ArgBase() = default;
  virtual bool equals(const ArgBase& other) const = 0;
  virtual std::size_t hash() const = 0;
};

template <typename A>
class Arg final : public ArgBase {
 public:
  explicit Arg(A value) : value(std::move(value)) {}
  bool equals(const ArgBase& other) const override {
    auto* o = dynamic_cast<const Arg<A>*>(&other);
    return o && o->value == value;
  }
  std::size_t hash() const override { return std::hash<A>()(value); }
  A value;
};

struct Key {
  const void* handle = nullptr;        // the provider or the family object
  std::shared_ptr<const ArgBase> arg;  // the family member's argument

  bool operator==(const Key& other) const {
    if (handle != other.handle) return false;
    if (!arg || !other.arg) return !arg && !other.arg;
    return arg->equals(*other.arg);
  }
};

struct KeyHash {
  std::size_t operator()(const Key& k) const {
    return std::hash<const void*>()(k.handle) ^ (k.arg ? k.arg->hash() * 31 : 0);
  }
};

// ---------------------------------------------------------------------------------------------
// Holders.

class HolderBase {
 public:
  HolderBase() = default;
  HolderBase(const HolderBase&) = delete;
  HolderBase& operator=(const HolderBase&) = delete;
  virtual ~HolderBase();

  // True while this holder is the live instance of its handle.
  bool mounted() const { return element_ != nullptr; }
  // Expires when the holder is discarded; asynchronous work checks it before touching the holder.
  std::weak_ptr<void> aliveToken() const { return alive_; }
  // What asynchronous work of this holder checks after each suspension: the holder's lifetime,
  // and with turns, whether a later turn of the same work has begun (which it then begins).
  WorkGuard guard() const { return WorkGuard(alive_); }
  WorkGuard beginTurn(WorkTurns& turns) const { return turns.begin(guard()); }

 protected:
  Ref& ref();
  // Runs `work` on a later turn of the loop unless the holder is gone by then: what a holder
  // starts while it is built, or from inside a call that must end first, waits for that. What it
  // throws is reported under `where`.
  void later(std::string where, std::function<void()> work) const;

 private:
  friend class Element;
  friend class Container;
  virtual void initialize() = 0;
  // Whether the state equals *state, a state of this holder's type; false where S has no ==.
  virtual bool stateEquals(const void* state) const = 0;
  virtual const void* statePointer() const = 0;

  Ref* ref_ = nullptr;
  Element* element_ = nullptr;  // set once this holder is published
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  template <typename S>
  friend class StateHolder;
  // The state just changed; previous owns the one it replaced.
  void notifyChanged(std::shared_ptr<const void> previous);
};

// A holder that publishes a value of type S. Subclasses implement build() to give the first state
// and call setState to publish the next ones; observers are told synchronously, on the loop.
template <typename S>
class StateHolder : public HolderBase {
 public:
  using State = S;

  const S& state() const { return state_; }

 protected:
  virtual S build() = 0;

  void setState(S next) {
    if constexpr (std::equality_comparable<S>) {
      if (next == state_) return;
    }
    if (!mounted()) {
      state_ = std::move(next);
      return;
    }
    // Kept until the listeners are told, which may be later in the flush.
    auto previous = std::make_shared<const S>(std::move(state_));
    state_ = std::move(next);
    notifyChanged(std::move(previous));
  }

  S state_{};

 private:
  void initialize() override { state_ = build(); }
  bool stateEquals(const void* state) const override {
    if constexpr (std::equality_comparable<S>) {
      return *static_cast<const S*>(state) == state_;
    } else {
      return false;
    }
  }
  const void* statePointer() const override { return &state_; }
};

// A holder whose state comes from asynchronous work started when it is built: loading first, then
// data or error. The work of a discarded holder is left to finish unseen.
template <typename T>
class AsyncNotifier : public StateHolder<AsyncValue<T>> {
 protected:
  virtual QCoro::Task<T> buildAsync() = 0;
  AsyncValue<T> build() final { return AsyncValue<T>::loading(); }

  // Runs the build again, publishing loading, then the new outcome.
  void reload() {
    this->setState(AsyncValue<T>::loading());
    start();
  }

 private:
  void initialize() override {
    this->state_ = AsyncValue<T>::loading();
    start();
  }

  void start() { run(this, this->beginTurn(builds_)); }

  static QCoro::Task<> run(AsyncNotifier* self, WorkGuard guard) {
    AsyncValue<T> outcome;
    try {
      outcome = AsyncValue<T>::data(co_await self->buildAsync());
    } catch (...) {
      outcome = AsyncValue<T>::error(AsyncError::fromCurrentException());
    }
    if (guard.stale()) co_return;
    self->setState(std::move(outcome));
  }

  WorkTurns builds_;
};

// A holder computed by a function of the container (a plain value, kept until it is rebuilt).
template <typename T>
class ValueHolder final : public StateHolder<T> {
 public:
  using Fn = std::function<T(Ref&)>;
  explicit ValueHolder(Fn fn) : fn_(std::move(fn)) {}

 protected:
  T build() override { return fn_(this->ref()); }

 private:
  Fn fn_;
};

template <typename T>
class AsyncValueHolder final : public AsyncNotifier<T> {
 public:
  using Fn = std::function<QCoro::Task<T>(Ref&)>;
  explicit AsyncValueHolder(Fn fn) : fn_(std::move(fn)) {}

 protected:
  QCoro::Task<T> buildAsync() override { return fn_(this->ref()); }

 private:
  Fn fn_;
};

// ---------------------------------------------------------------------------------------------
// Handles.

using HolderFactory = std::function<std::unique_ptr<HolderBase>()>;

class ProviderBase {
 public:
  ProviderBase(std::string name, Lifetime lifetime) : name_(std::move(name)), lifetime_(lifetime) {}
  virtual ~ProviderBase() = default;

  const std::string& name() const { return name_; }
  Lifetime lifetime() const { return lifetime_; }
  virtual Key key() const { return Key{this, nullptr}; }
  virtual std::unique_ptr<HolderBase> create() const = 0;
  // Creates holders after the handle itself is gone (family members are temporaries).
  virtual HolderFactory factory() const {
    return [this] { return create(); };
  }

 private:
  std::string name_;
  Lifetime lifetime_;
};

// A handle for a holder class H (a StateHolder subclass) made by its default constructor or by a
// given factory.
template <typename H>
class NotifierProvider : public ProviderBase {
 public:
  using Holder = H;
  using State = typename H::State;

  explicit NotifierProvider(std::string name, Lifetime lifetime = Lifetime::AutoDispose,
                            std::function<std::unique_ptr<H>()> make = nullptr)
      : ProviderBase(std::move(name), lifetime), make_(std::move(make)) {}

  std::unique_ptr<HolderBase> create() const override {
    if (make_) return make_();
    if constexpr (std::is_default_constructible_v<H>) {
      return std::make_unique<H>();
    } else {
      return nullptr;
    }
  }

 private:
  std::function<std::unique_ptr<H>()> make_;
};

// A handle for a value computed from the container.
template <typename T>
class Provider : public ProviderBase {
 public:
  using Holder = ValueHolder<T>;
  using State = T;

  Provider(std::string name, std::function<T(Ref&)> fn, Lifetime lifetime = Lifetime::AutoDispose)
      : ProviderBase(std::move(name), lifetime), fn_(std::move(fn)) {}

  std::unique_ptr<HolderBase> create() const override { return std::make_unique<ValueHolder<T>>(fn_); }

 private:
  std::function<T(Ref&)> fn_;
};

// A handle for a value computed asynchronously from the container.
template <typename T>
class AsyncProvider : public ProviderBase {
 public:
  using Holder = AsyncNotifier<T>;
  using State = AsyncValue<T>;

  AsyncProvider(std::string name, std::function<QCoro::Task<T>(Ref&)> fn, Lifetime lifetime = Lifetime::AutoDispose)
      : ProviderBase(std::move(name), lifetime), fn_(std::move(fn)) {}

  std::unique_ptr<HolderBase> create() const override { return std::make_unique<AsyncValueHolder<T>>(fn_); }

 private:
  std::function<QCoro::Task<T>(Ref&)> fn_;
};

class FamilyBase {
 public:
  FamilyBase(std::string name, Lifetime lifetime) : name_(std::move(name)), lifetime_(lifetime) {}
  virtual ~FamilyBase() = default;
  const std::string& name() const { return name_; }
  Lifetime lifetime() const { return lifetime_; }

 private:
  std::string name_;
  Lifetime lifetime_;
};

// A family member: the family's handle for one argument.
template <typename H, typename A>
class FamilyMember final : public ProviderBase {
 public:
  using Holder = H;
  using State = typename H::State;
  using Make = std::function<std::unique_ptr<H>(const A&)>;

  FamilyMember(const FamilyBase& family, A arg, const Make& make)
      : ProviderBase(family.name(), family.lifetime()),
        family_(&family),
        arg_(std::make_shared<Arg<A>>(std::move(arg))),
        make_(&make) {}

  Key key() const override { return Key{family_, arg_}; }
  std::unique_ptr<HolderBase> create() const override { return (*make_)(arg_->value); }
  HolderFactory factory() const override {
    return [make = make_, arg = arg_] { return std::unique_ptr<HolderBase>((*make)(arg->value)); };
  }
  const A& arg() const { return arg_->value; }

 private:
  const FamilyBase* family_;
  std::shared_ptr<const Arg<A>> arg_;
  const Make* make_;
};

// A family of holders of class H keyed by an argument of type A (hashable, comparable). H is made
// from the argument by its constructor H(const A&) or by a given factory.
template <typename H, typename A>
class NotifierFamily : public FamilyBase {
 public:
  using Member = FamilyMember<H, A>;

  explicit NotifierFamily(std::string name, Lifetime lifetime = Lifetime::AutoDispose,
                          typename Member::Make make = nullptr)
      : FamilyBase(std::move(name), lifetime), make_(std::move(make)) {
    if (!make_) make_ = [](const A& a) { return std::make_unique<H>(a); };
  }

  Member operator()(A arg) const { return Member(*this, std::move(arg), make_); }

 private:
  typename Member::Make make_;
};

// A family of values computed from the container and an argument.
template <typename T, typename A>
class ProviderFamily : public FamilyBase {
 public:
  using Member = FamilyMember<ValueHolder<T>, A>;

  ProviderFamily(std::string name, std::function<T(Ref&, const A&)> fn, Lifetime lifetime = Lifetime::AutoDispose)
      : FamilyBase(std::move(name), lifetime) {
    make_ = [fn = std::move(fn)](const A& a) {
      return std::make_unique<ValueHolder<T>>([fn, a](Ref& ref) { return fn(ref, a); });
    };
  }

  Member operator()(A arg) const { return Member(*this, std::move(arg), make_); }

 private:
  typename Member::Make make_;
};

// ---------------------------------------------------------------------------------------------
// Overrides, for tests: replace what a handle or a whole family creates.

struct Override {
  const void* handle;
  std::function<std::unique_ptr<HolderBase>(const ArgBase* arg)> make;
};

template <typename P>
Override overrideWith(const P& provider, std::function<std::unique_ptr<typename P::Holder>()> make) {
  return Override{&provider,
                  [make = std::move(make)](const ArgBase*) -> std::unique_ptr<HolderBase> { return make(); }};
}

template <typename T>
Override overrideWithValue(const Provider<T>& provider, std::type_identity_t<T> value) {
  return Override{&provider, [value = std::move(value)](const ArgBase*) -> std::unique_ptr<HolderBase> {
                    return std::make_unique<ValueHolder<T>>([value](Ref&) { return value; });
                  }};
}

template <typename H, typename A>
Override overrideFamily(const NotifierFamily<H, A>& family,
                        std::type_identity_t<std::function<std::unique_ptr<H>(const A&)>> make) {
  return Override{&family, [make = std::move(make)](const ArgBase* arg) -> std::unique_ptr<HolderBase> {
                    return make(static_cast<const Arg<A>*>(arg)->value);
                  }};
}

template <typename T, typename A>
Override overrideFamily(const ProviderFamily<T, A>& family, std::type_identity_t<std::function<T(Ref&, const A&)>> fn) {
  return Override{&family, [fn = std::move(fn)](const ArgBase* arg) -> std::unique_ptr<HolderBase> {
                    A a = static_cast<const Arg<A>*>(arg)->value;
                    return std::make_unique<ValueHolder<T>>([fn, a](Ref& ref) { return fn(ref, a); });
                  }};
}

// ---------------------------------------------------------------------------------------------
// Subscriptions and elements.

// Keeps a listener registered while it lives.
class Subscription {
 public:
  Subscription() = default;
  Subscription(Subscription&& other) noexcept { *this = std::move(other); }
  Subscription& operator=(Subscription&& other) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { close(); }

  void close();
  bool active() const;

  struct Listener;

 private:
  friend class Container;
  friend class Ref;
  Subscription(std::weak_ptr<Element> element, std::shared_ptr<Listener> listener)
      : element_(std::move(element)), listener_(std::move(listener)) {}
  std::weak_ptr<Element> element_;
  std::shared_ptr<Listener> listener_;
};

struct Subscription::Listener {
  std::function<void(const void* previous, const void* next)> callback;
  bool active = true;
};

class Element : public std::enable_shared_from_this<Element> {
 public:
  Element(Container& container, Key key, std::string name, Lifetime lifetime);
  ~Element();

  const std::string& name() const { return name_; }
  const Key& key() const { return key_; }
  HolderBase* holder() const { return holder_.get(); }
  bool observed() const;

 private:
  friend class Container;
  friend class Ref;
  friend class HolderBase;
  friend class Subscription;

  void removeListener(const std::shared_ptr<Subscription::Listener>& listener);
  void dropDependencies();
  void runDisposers();
  bool watches(const Element& dep) const;
  bool needed() const { return fresh_ || observed(); }

  Container& container_;
  Key key_;
  std::string name_;
  bool keepAlive_;
  HolderFactory factory_;
  std::unique_ptr<HolderBase> holder_;
  std::unique_ptr<Ref> ref_;
  std::vector<std::shared_ptr<Subscription::Listener>> listeners_;
  std::vector<std::weak_ptr<Element>> dependencies_;  // holders this one watches
  // While rebuilding: what the replaced instance watched. These links stay until the build is
  // done, so a rebuild that watches the same holders again leaves their dependents alone.
  std::vector<std::weak_ptr<Element>> previousDependencies_;
  std::vector<Element*> dependents_;            // holders that watch this one
  std::vector<Subscription> ownSubscriptions_;  // made through Ref::listen
  std::vector<std::function<void()>> disposers_;
  bool building_ = false;

  // Flush bookkeeping.
  bool dirty_ = false;     // something it watches may have changed: settle it before use
  bool stale_ = false;     // something it watches did change, or it was invalidated: rebuild it
  bool visiting_ = false;  // on the stack of holders being settled
  bool queued_ = false;    // its listeners are due to be told
  bool disposed_ = false;
  bool fresh_ = false;  // first built by a read still under way: kept even if unobserved
  // While queued: the state the listeners saw last, in a retired holder or in toldOwner_.
  const void* toldState_ = nullptr;
  std::shared_ptr<const void> toldOwner_;
};

// What a holder is given to reach the container while it lives.
class Ref {
 public:
  Ref(Container& container, Element& element) : container_(container), element_(element) {}

  Container& container() const { return container_; }

  // The state of another holder; this holder is rebuilt when that state changes.
  template <typename P>
  const typename P::State& watch(const P& provider);
  // The state of another holder, without depending on it.
  template <typename P>
  const typename P::State& read(const P& provider);
  template <typename P>
  typename P::Holder& notifier(const P& provider);
  // Calls back on changes of another holder for as long as this holder lives.
  template <typename P>
  void listen(const P& provider,
              std::function<void(const typename P::State& previous, const typename P::State& next)> cb);

  void onDispose(std::function<void()> fn) { element_.disposers_.push_back(std::move(fn)); }
  // Keeps this holder even when nothing observes it.
  void keepAlive() { element_.keepAlive_ = true; }
  // Discards this holder's instance; it is built again when next needed.
  void invalidateSelf();

 private:
  Container& container_;
  Element& element_;
};

class Container {
 public:
  explicit Container(std::vector<Override> overrides = {});
  ~Container();
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  template <typename P>
  const typename P::State& read(const P& provider) {
    return stateOf<P>(ensure(provider));
  }

  template <typename P>
  typename P::Holder& notifier(const P& provider) {
    return *static_cast<typename P::Holder*>(ensure(provider).holder());
  }

  // Calls back after every change of the holder's state; keeps the holder while subscribed.
  template <typename P>
  [[nodiscard]] Subscription listen(
      const P& provider, std::function<void(const typename P::State& previous, const typename P::State& next)> cb,
      bool fireImmediately = false) {
    Element& e = ensure(provider);
    auto listener = std::make_shared<Subscription::Listener>();
    listener->callback = [cb](const void* previous, const void* next) {
      cb(*static_cast<const typename P::State*>(previous), *static_cast<const typename P::State*>(next));
    };
    e.listeners_.push_back(listener);
    if (fireImmediately) {
      const auto& s = stateOf<P>(e);
      cb(s, s);
    }
    return Subscription(e.weak_from_this(), listener);
  }

  // Keeps the holder built while the subscription lives, for work that reads it and has no use
  // for its changes.
  template <typename P>
  [[nodiscard]] Subscription keepHeld(const P& provider) {
    return listen(provider, [](const typename P::State&, const typename P::State&) {});
  }

  // Whether the handle's holder currently exists.
  bool exists(const ProviderBase& provider) const { return elements_.count(provider.key()) > 0; }
  std::size_t size() const { return elements_.size(); }

  // Discards the holder of one handle; if something observes it, it is built again at once and
  // its observers are told of the new state.
  void invalidate(const ProviderBase& provider);
  // The same for every existing member of a family.
  void invalidateFamily(const FamilyBase& family);

  // Discards every holder that nothing observes and that is not kept alive. Runs by itself on the
  // loop after each read or unsubscription; tests may call it directly.
  void collectUnobserved();

 private:
  friend class Ref;
  friend class Element;
  friend class Subscription;
  friend class HolderBase;

  template <typename P>
  static const typename P::State& stateOf(Element& e) {
    using H = StateHolder<typename P::State>;
    return static_cast<const H*>(e.holder())->state();
  }

  // Delays the flush until the outermost scope (change, first build, flush) is done.
  class Scope {
   public:
    explicit Scope(Container& c) : c_(c) { ++c_.depth_; }
    ~Scope() {
      if (--c_.depth_ == 0) c_.flush();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Container& c_;
  };

  Element& ensure(const ProviderBase& provider);
  void build(Element& element);
  void discard(Element& element);
  void scheduleCollect();

  // The flush.
  void changed(Element& element, std::shared_ptr<const void> previous);
  void invalidateElement(Element& element);
  void markDirty(Element& element);
  void settle(Element& element);
  void settleOne(Element& element);
  void rebuild(Element& element);
  void queueListeners(Element& element, const void* previous, std::shared_ptr<const void> owner);
  void tellListeners(Element& element);
  void retire(std::unique_ptr<HolderBase> holder);
  void flush() noexcept;

  std::unordered_map<const void*, Override> overrides_;
  std::unordered_map<Key, std::shared_ptr<Element>, KeyHash> elements_;
  QObject context_;
  bool collectScheduled_ = false;
  bool destroying_ = false;

  int depth_ = 0;
  std::vector<std::shared_ptr<Element>> dirty_;  // in the order they were marked
  std::size_t dirtyHead_ = 0;                    // dirty_[dirtyHead_...] are yet to settle
  std::vector<std::shared_ptr<Element>> toTell_;
  std::vector<std::shared_ptr<Element>> telling_;  // the round being told (kept for its capacity)
  struct SettleFrame {
    std::shared_ptr<Element> element;
    std::size_t next = 0;  // the next of its dependencies to look at
  };
  std::vector<SettleFrame> settleStack_;  // shared by nested settles, each above the one it is in
  // Replaced and discarded holders, freed once the flush is done: code of theirs may still be on
  // the stack, and listeners may be holding their states.
  std::vector<std::unique_ptr<HolderBase>> retired_;
  std::vector<std::unique_ptr<HolderBase>> freeing_;
};

// ---------------------------------------------------------------------------------------------

template <typename P>
const typename P::State& Ref::watch(const P& provider) {
  Element& dep = container_.ensure(provider);
  if (!element_.watches(dep)) {
    bool linked = false;
    for (auto& d : element_.previousDependencies_) {
      if (d.lock().get() == &dep) linked = true;
    }
    element_.dependencies_.push_back(dep.weak_from_this());
    if (!linked) dep.dependents_.push_back(&element_);
  }
  return Container::stateOf<P>(dep);
}

template <typename P>
const typename P::State& Ref::read(const P& provider) {
  return container_.read(provider);
}

template <typename P>
typename P::Holder& Ref::notifier(const P& provider) {
  return container_.notifier(provider);
}

template <typename P>
void Ref::listen(const P& provider,
                 std::function<void(const typename P::State& previous, const typename P::State& next)> cb) {
  element_.ownSubscriptions_.push_back(container_.listen(provider, std::move(cb)));
}

}  // namespace vorlane::state
