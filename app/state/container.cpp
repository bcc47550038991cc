/*
 * Keeps a graph of state holders that are built on first read, rebuilt when something they watch
 * changes and discarded once they are no longer needed. A change queues the element's listeners
 * and marks what depends on it; a flush then rebuilds elements after what they watch, tells the
 * listeners and frees the old holders, in rounds until nothing is left. Dirty means that something
 * upstream may have changed, stale that the element itself must be rebuilt. Collection and
 * self-invalidation are posted to the event loop and so run outside the call that asked for them.
 */
#include "app/state/container.h"

#include <QMetaObject>

#include <algorithm>
#include <stdexcept>

#include "app/utils/async.h"

namespace vorlane::state {

namespace state_container {
namespace {

QCoro::Task<> runLater(WorkGuard guard, std::function<void()> work) {
  co_await nextLoopTurn();
  // Checked after the wait, because the holder may have been replaced or discarded in the
  // meantime.
  if (guard.expired()) co_return;
  work();
}

}  // namespace
}  // namespace state_container

HolderBase::~HolderBase() = default;

Ref& HolderBase::ref() {
  if (!ref_) throw std::logic_error("state holder used outside its container");
  return *ref_;
}

void HolderBase::later(std::string where, std::function<void()> work) const {
  launch(state_container::runLater(guard(), std::move(work)), std::move(where));
}

void HolderBase::notifyChanged(std::shared_ptr<const void> previous) {
  // element_ is set only after the holder's build and cleared when it is replaced, so state set
  // during the build or by an old holder notifies nobody.
  if (element_) element_->container_.changed(*element_, std::move(previous));
}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    // Without this the listener held so far would stay registered with its element.
    close();
    element_ = std::move(other.element_);
    listener_ = std::move(other.listener_);
  }
  return *this;
}

void Subscription::close() {
  if (!listener_) return;
  // Switched off before the removal because tellListeners walks a copy of the list: a listener
  // closed by an earlier one in the same round is skipped by this flag.
  listener_->active = false;
  if (auto e = element_.lock()) e->removeListener(listener_);
  listener_.reset();
  element_.reset();
}

bool Subscription::active() const { return listener_ && listener_->active && !element_.expired(); }

Element::Element(Container& container, Key key, std::string name, Lifetime lifetime)
    : container_(container),
      key_(std::move(key)),
      name_(std::move(name)),
      keepAlive_(lifetime == Lifetime::KeepAlive) {}

Element::~Element() = default;

bool Element::observed() const {
  if (keepAlive_ || !dependents_.empty()) return true;
  return std::any_of(listeners_.begin(), listeners_.end(), [](const auto& l) { return l->active; });
}

bool Element::watches(const Element& dep) const {
  return std::any_of(dependencies_.begin(), dependencies_.end(), [&](const auto& w) { return w.lock().get() == &dep; });
}

namespace state_container {
namespace {
void unlinkDependent(Element* dependent, std::vector<Element*>& dependents) {
  dependents.erase(std::remove(dependents.begin(), dependents.end(), dependent), dependents.end());
}
}  // namespace
}  // namespace state_container

void Element::removeListener(const std::shared_ptr<Subscription::Listener>& listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
  container_.scheduleCollect();
}

void Element::dropDependencies() {
  // While a rebuild is running the old links sit in previousDependencies_ and the new ones in
  // dependencies_, so a rebuild that fails has to cut both.
  for (auto* list : {&dependencies_, &previousDependencies_}) {
    for (auto& weak : *list) {
      if (auto dep = weak.lock()) state_container::unlinkDependent(this, dep->dependents_);
    }
    list->clear();
  }
  ownSubscriptions_.clear();
  container_.scheduleCollect();
}

void Element::runDisposers() {
  // Moved out first, so a disposer that registers another does not change the list being walked.
  // One that throws is reported and the rest still run.
  auto disposers = std::move(disposers_);
  disposers_.clear();
  for (auto& fn : disposers) {
    try {
      fn();
    } catch (...) {
      reportUncaught(std::current_exception(), "onDispose of " + name_);
    }
  }
}

void Ref::invalidateSelf() {
  // Deferred: the holder may be calling this from one of its own members.
  std::weak_ptr<Element> weak = element_.weak_from_this();
  Container* container = &container_;
  // The element may be discarded before the queued call runs; the weak pointer and disposed_ then
  // turn it into a no-op. With context_ as the receiver, Qt drops the call once the container is
  // gone.
  QMetaObject::invokeMethod(
      &container_.context_,
      [weak, container] {
        if (auto e = weak.lock(); e && !e->disposed_) container->invalidateElement(*e);
      },
      Qt::QueuedConnection);
}

Container::Container(std::vector<Override> overrides) {
  // Keyed by handle without the argument, so one override covers all members of a family; of two
  // for the same handle the later wins.
  for (auto& o : overrides) overrides_[o.handle] = std::move(o);
}

Container::~Container() {
  // From here on changes, invalidations, flushes and collections return at once, so a holder that
  // goes away starts no rebuild of the others.
  destroying_ = true;
  // Dependents go before what they depend on.
  while (!elements_.empty()) {
    auto it =
        std::find_if(elements_.begin(), elements_.end(), [](const auto& e) { return e.second->dependents_.empty(); });
    // If each remaining element still has a dependent, as in a cycle, taking the first keeps the
    // loop moving.
    if (it == elements_.end()) it = elements_.begin();
    discard(*it->second);
  }
}

Element& Container::ensure(const ProviderBase& provider) {
  Key key = provider.key();
  if (auto it = elements_.find(key); it != elements_.end()) {
    Element& found = *it->second;
    // Reached when an element's build reads its way back to the element itself.
    if (found.building_) throw std::logic_error("dependency cycle through " + provider.name());
    if (found.dirty_) {
      // Brought up to date before anyone sees it; it may go if nothing observes it any more.
      auto keep = found.shared_from_this();
      {
        Scope scope(*this);
        settle(found);
      }
      // Settling discarded it as no longer needed and took it out of the map, so this second call
      // builds a new one.
      if (found.disposed_) return ensure(provider);
    }
    scheduleCollect();
    return found;
  }
  auto element = std::make_shared<Element>(*this, key, provider.name(), provider.lifetime());
  if (auto o = overrides_.find(key.handle); o != overrides_.end()) {
    element->factory_ = [make = o->second.make, arg = key.arg] { return make(arg.get()); };
  } else {
    element->factory_ = provider.factory();
  }
  // Entered before it is built, so that a cycle finds building_ set and throws instead of
  // recursing without end.
  elements_.emplace(key, element);
  element->fresh_ = true;
  {
    // What the build changes is flushed before the reader gets the state.
    Scope scope(*this);
    try {
      build(*element);
    } catch (...) {
      // A failed first build leaves no element behind: its links are cut, the disposers registered
      // so far run, and the next read starts over.
      element->fresh_ = false;
      element->disposed_ = true;
      element->dropDependencies();
      element->runDisposers();
      elements_.erase(key);
      throw;
    }
  }
  element->fresh_ = false;
  if (element->disposed_) throw std::logic_error(provider.name() + " was discarded while it was being built");
  // If the caller does not go on to observe the element, the collection in a later loop turn
  // removes it.
  scheduleCollect();
  return *element;
}

void Container::build(Element& element) {
  std::unique_ptr<HolderBase> holder = element.factory_();
  if (!holder) throw std::logic_error("no way to create the holder of " + element.name_);
  if (!element.ref_) element.ref_ = std::make_unique<Ref>(*this, element);
  // Set before initialize(), since ref() throws without it. The Ref belongs to the element and
  // stays the same across rebuilds.
  holder->ref_ = element.ref_.get();
  element.building_ = true;
  try {
    holder->initialize();
  } catch (...) {
    element.building_ = false;
    holder->alive_.reset();
    throw;
  }
  element.building_ = false;
  holder->element_ = &element;
  element.holder_ = std::move(holder);
  // Marked while it was building and passed over then: settle it later in this flush.
  if (element.dirty_) dirty_.push_back(element.shared_from_this());
}

void Container::changed(Element& element, std::shared_ptr<const void> previous) {
  if (destroying_ || element.disposed_) return;
  Scope scope(*this);
  // Taken out before the call below, where moving previous into its parameter could happen before
  // get() is evaluated.
  const void* state = previous.get();
  queueListeners(element, state, std::move(previous));
  for (Element* d : element.dependents_) {
    // Only direct dependents become stale. If C watches B and B watches A, a change of A makes B
    // stale and C merely dirty; C is rebuilt only if B's new state differs.
    d->stale_ = true;
    markDirty(*d);
  }
}

void Container::invalidateElement(Element& element) {
  if (destroying_ || element.disposed_) return;
  Scope scope(*this);
  element.stale_ = true;
  markDirty(element);
}

void Container::markDirty(Element& element) {
  if (element.dirty_) return;  // and so is everything below it
  // dirty_ doubles as the queue of a breadth-first walk that starts at the new entry. The dirty_
  // flag lets an element in once, even when several paths lead to it.
  std::size_t i = dirty_.size();
  element.dirty_ = true;
  dirty_.push_back(element.shared_from_this());
  for (; i < dirty_.size(); ++i) {
    for (Element* d : dirty_[i]->dependents_) {
      if (d->dirty_) continue;
      d->dirty_ = true;
      dirty_.push_back(d->shared_from_this());
    }
  }
}

void Container::settle(Element& target) {
  if (!target.dirty_ || target.visiting_) return;
  // Depth first through what it watches, on a stack of our own: a long chain must not recurse.
  const std::size_t base = settleStack_.size();
  target.visiting_ = true;
  settleStack_.push_back({target.shared_from_this()});
  // A rebuild can read a dirty provider and enter settle again, so each call works only on the
  // frames above its own base.
  while (settleStack_.size() > base) {
    SettleFrame& top = settleStack_.back();
    std::shared_ptr<Element> dep;
    while (!dep && top.next < top.element->dependencies_.size()) {
      auto d = top.element->dependencies_[top.next++].lock();
      // Skipping visited elements stops a cycle from being pushed again and again.
      if (d && d->dirty_ && !d->visiting_ && !d->building_) dep = std::move(d);
    }
    if (dep) {
      dep->visiting_ = true;
      settleStack_.push_back({std::move(dep)});
      continue;
    }
    // Moved out and popped before settling, because the rebuild may push frames onto this stack
    // and invalidate top.
    std::shared_ptr<Element> ready = std::move(top.element);
    settleStack_.pop_back();
    ready->visiting_ = false;
    settleOne(*ready);
  }
}

void Container::settleOne(Element& element) {
  // An element that is still building keeps its dirty flag, and build() queues it again at its
  // end.
  if (!element.dirty_ || element.disposed_ || element.building_) return;
  element.dirty_ = false;
  if (!element.stale_) return;  // what it watches ended up unchanged
  element.stale_ = false;
  rebuild(element);
}

void Container::rebuild(Element& element) {
  if (destroying_) return;
  if (!element.needed()) {
    discard(element);
    return;
  }
  auto self = element.shared_from_this();
  std::unique_ptr<HolderBase> old = std::move(element.holder_);
  if (old) {
    // Cuts the old holder off: its later changes notify nobody. The object itself lives on, as its
    // state is still compared with the new one and shown to listeners.
    old->element_ = nullptr;
    old->alive_.reset();
  }
  element.runDisposers();
  element.ownSubscriptions_.clear();
  // The old dependencies keep this element among their dependents until the build is over, so one
  // that is watched again does not look unobserved in between.
  element.previousDependencies_ = std::move(element.dependencies_);
  element.dependencies_.clear();
  try {
    build(element);
  } catch (...) {
    // Reported rather than thrown, since flush() is noexcept and an exception leaving it would end
    // the program. The element is discarded and the next read builds it anew.
    reportUncaught(std::current_exception(), "rebuilding " + element.name_);
    retire(std::move(old));
    discard(element);
    return;
  }
  // Unlink what the new instance no longer watches.
  bool dropped = false;
  for (auto& weak : element.previousDependencies_) {
    auto dep = weak.lock();
    if (!dep || element.watches(*dep)) continue;
    state_container::unlinkDependent(&element, dep->dependents_);
    dropped = true;
  }
  element.previousDependencies_.clear();
  if (dropped) scheduleCollect();
  // An equal state ends the wave here: dependents that are only dirty settle without a rebuild,
  // and no listener is queued.
  if (old && element.holder_->stateEquals(old->statePointer())) {
    retire(std::move(old));
    return;
  }
  for (Element* d : element.dependents_) {
    // One that is not dirty was built after this one settled, from the new state.
    if (d->dirty_) d->stale_ = true;
  }
  if (old) {
    // Rebuilds run inside a flush or a scope that ends with one: the old holder stays retired
    // until its listeners have been told.
    queueListeners(element, old->statePointer(), nullptr);
    retire(std::move(old));
  }
}

void Container::queueListeners(Element& element, const void* previous, std::shared_ptr<const void> owner) {
  // Once queued, keep the state the listeners saw last, however often it changes before they are told.
  if (element.queued_ || element.listeners_.empty()) return;
  // A state going from 1 to 2 to 3 before the listeners are told gives one call, with 1 and 3;
  // going from 1 to 2 and back to 1 gives none.
  element.queued_ = true;
  element.toldState_ = previous;
  element.toldOwner_ = std::move(owner);
  toTell_.push_back(element.shared_from_this());
}

void Container::tellListeners(Element& element) {
  // Cleared before the callbacks, so that a change made by a listener can queue the element for
  // the next round.
  element.queued_ = false;
  const void* told = element.toldState_;
  const std::shared_ptr<const void> owner = std::move(element.toldOwner_);
  element.toldState_ = nullptr;
  element.toldOwner_.reset();
  if (element.disposed_ || !element.holder_ || !told) return;
  if (element.holder_->stateEquals(told)) return;  // changed back
  // A copy, as callbacks may add or close listeners; one added now first hears of a later change.
  const auto listeners = element.listeners_;
  for (const auto& l : listeners) {
    if (!l->active) continue;
    // Read again for each listener, since the callback before may have caused this holder to be
    // replaced or discarded.
    const HolderBase* holder = element.holder_.get();
    if (!holder) break;
    try {
      l->callback(told, holder->statePointer());
    } catch (...) {
      reportUncaught(std::current_exception(), "listener of " + element.name_);
    }
  }
}

void Container::retire(std::unique_ptr<HolderBase> holder) {
  // While depth_ is above zero the holder is kept, because callers up the stack or queued
  // listeners may still point into its state. Otherwise it is freed on return.
  if (holder && depth_ > 0) retired_.push_back(std::move(holder));
}

void Container::flush() noexcept {
  // A nested call leaves its work to the outer loop, which checks the queues again each round.
  if (depth_ > 0 || destroying_) return;
  ++depth_;
  while (dirtyHead_ < dirty_.size() || !toTell_.empty() || !retired_.empty()) {
    // Rebuild what is dirty, each after what it watches...
    while (dirtyHead_ < dirty_.size()) {
      // Taken by index and copied, because a rebuild can append to dirty_ and move its storage.
      std::shared_ptr<Element> next = dirty_[dirtyHead_++];
      settle(*next);
    }
    dirty_.clear();
    dirtyHead_ = 0;
    // ...then tell the listeners; what they change is taken up by the next round.
    telling_.swap(toTell_);
    // What listeners queue lands in toTell_, not in the list walked here.
    for (auto& e : telling_) {
      // Made dirty by an earlier listener: told once the next round has settled it.
      if (e->dirty_ && !e->disposed_) {
        toTell_.push_back(std::move(e));
      } else {
        tellListeners(*e);
      }
    }
    telling_.clear();
    // Free the old holders once nothing can reach them; what their destructors change is taken
    // up by another round.
    if (toTell_.empty() && dirtyHead_ == dirty_.size()) {
      // Swapped out first, so that a destructor that retires another holder does not touch the
      // vector being cleared.
      freeing_.swap(retired_);
      freeing_.clear();
    }
  }
  --depth_;
}

void Container::discard(Element& element) {
  auto self = element.shared_from_this();
  // Erased before the disposers run, so one that reads this provider gets a new element instead of
  // the dying one; self keeps this one alive until the end.
  elements_.erase(element.key_);
  element.disposed_ = true;
  element.dirty_ = false;
  element.stale_ = false;
  if (element.holder_) {
    element.holder_->element_ = nullptr;
    element.holder_->alive_.reset();
  }
  element.runDisposers();
  element.dropDependencies();
  // Subscriptions hold the same listener object, so active() turns false for them, and a
  // tellListeners round in progress skips these callbacks.
  for (auto& l : element.listeners_) l->active = false;
  element.listeners_.clear();
  for (Element* d : element.dependents_) {
    for (auto* list : {&d->dependencies_, &d->previousDependencies_}) {
      list->erase(std::remove_if(list->begin(), list->end(), [&](const auto& w) { return w.lock().get() == &element; }),
                  list->end());
    }
  }
  element.dependents_.clear();
  retire(std::move(element.holder_));
}

void Container::invalidate(const ProviderBase& provider) {
  // An element that does not exist needs nothing, as its first read builds it fresh.
  if (auto it = elements_.find(provider.key()); it != elements_.end()) invalidateElement(*it->second);
}

void Container::invalidateFamily(const FamilyBase& family) {
  Scope scope(*this);  // one flush for every member
  // Within the scope elements are only marked; the rebuilds, which may add or erase entries of
  // elements_, wait until this iteration is over.
  for (auto& [key, element] : elements_) {
    if (key.handle == &family) invalidateElement(*element);
  }
}

void Container::collectUnobserved() {
  Scope scope(*this);
  bool changed = true;
  // Discarding an element can leave what it watched unobserved. If C watches B and B watches A,
  // three rounds remove C, B and A, and a fourth finds nothing and stops.
  while (changed) {
    changed = false;
    std::vector<std::shared_ptr<Element>> unobserved;
    for (auto& [key, element] : elements_) {
      if (!element->needed() && !element->building_) unobserved.push_back(element);
    }
    for (auto& e : unobserved) {
      // Checked again, because the disposers of an element discarded earlier in this round may
      // have removed this one or begun to observe it.
      if (elements_.count(e->key_) && !e->needed()) {
        discard(*e);
        changed = true;
      }
    }
  }
}

void Container::scheduleCollect() {
  // One pending call serves all requests made before it runs.
  if (collectScheduled_ || destroying_) return;
  collectScheduled_ = true;
  QMetaObject::invokeMethod(
      &context_,
      [this] {
        // Reset before collecting, so that requests made by the discards can post another pass.
        collectScheduled_ = false;
        collectUnobserved();
      },
      Qt::QueuedConnection);
}

}  // namespace vorlane::state
