#include "app/state/container.h"

#include <QMetaObject>

#include <algorithm>
#include <stdexcept>

#include "app/utils/async.h"

namespace vorlane::state {

HolderBase::~HolderBase() = default;

Ref& HolderBase::ref() {
  if (!ref_) throw std::logic_error("state holder used outside its container");
  return *ref_;
}

void HolderBase::notifyChanged(const void* previous, const void* next) {
  if (element_) element_->notify(previous, next);
}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    close();
    element_ = std::move(other.element_);
    listener_ = std::move(other.listener_);
  }
  return *this;
}

void Subscription::close() {
  if (!listener_) return;
  listener_->active = false;
  if (auto e = element_.lock()) e->removeListener(listener_);
  listener_.reset();
  element_.reset();
}

bool Subscription::active() const { return listener_ && listener_->active && !element_.expired(); }

Element::Element(Container& container, Key key, std::string name, Lifetime lifetime)
    : container_(container), key_(std::move(key)), name_(std::move(name)), keepAlive_(lifetime == Lifetime::KeepAlive) {}

Element::~Element() = default;

bool Element::observed() const {
  if (keepAlive_ || !dependents_.empty()) return true;
  return std::any_of(listeners_.begin(), listeners_.end(), [](const auto& l) { return l->active; });
}

void Element::notify(const void* previous, const void* next) {
  auto self = shared_from_this();
  const auto listeners = listeners_;
  for (const auto& l : listeners) {
    if (l->active) l->callback(previous, next);
  }
  const auto dependents = dependents_;
  for (Element* d : dependents) {
    if (std::find(dependents_.begin(), dependents_.end(), d) == dependents_.end()) continue;
    container_.rebuildOrDiscard(*d);
  }
}

void Element::removeListener(const std::shared_ptr<Subscription::Listener>& listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
  container_.scheduleCollect();
}

void Element::dropDependencies() {
  for (auto& weak : dependencies_) {
    if (auto dep = weak.lock()) {
      dep->dependents_.erase(std::remove(dep->dependents_.begin(), dep->dependents_.end(), this), dep->dependents_.end());
    }
  }
  dependencies_.clear();
  ownSubscriptions_.clear();
  container_.scheduleCollect();
}

void Element::runDisposers() {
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
  QMetaObject::invokeMethod(
      &container_.context_,
      [weak, container] {
        if (auto e = weak.lock()) container->rebuildOrDiscard(*e);
      },
      Qt::QueuedConnection);
}

Container::Container(std::vector<Override> overrides) {
  for (auto& o : overrides) overrides_[o.handle] = std::move(o);
}

Container::~Container() {
  destroying_ = true;
  // Dependents go before what they depend on.
  while (!elements_.empty()) {
    auto it = std::find_if(elements_.begin(), elements_.end(), [](const auto& e) { return e.second->dependents_.empty(); });
    if (it == elements_.end()) it = elements_.begin();
    discard(*it->second);
  }
}

Element& Container::ensure(const ProviderBase& provider) {
  Key key = provider.key();
  if (auto it = elements_.find(key); it != elements_.end()) {
    if (it->second->building_) throw std::logic_error("dependency cycle through " + provider.name());
    scheduleCollect();
    return *it->second;
  }
  auto element = std::make_shared<Element>(*this, key, provider.name(), provider.lifetime());
  if (auto o = overrides_.find(key.handle); o != overrides_.end()) {
    element->factory_ = [make = o->second.make, arg = key.arg] { return make(arg.get()); };
  } else {
    element->factory_ = provider.factory();
  }
  elements_.emplace(key, element);
  try {
    build(*element);
  } catch (...) {
    element->dropDependencies();
    element->runDisposers();
    elements_.erase(key);
    throw;
  }
  scheduleCollect();
  return *element;
}

void Container::build(Element& element) {
  std::unique_ptr<HolderBase> holder = element.factory_();
  if (!holder) throw std::logic_error("no way to create the holder of " + element.name_);
  if (!element.ref_) element.ref_ = std::make_unique<Ref>(*this, element);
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
}

void Container::rebuildOrDiscard(Element& element) {
  if (destroying_) return;
  if (!element.observed()) {
    discard(element);
    return;
  }
  auto self = element.shared_from_this();
  std::unique_ptr<HolderBase> old = std::move(element.holder_);
  if (old) {
    old->element_ = nullptr;
    old->alive_.reset();
  }
  element.runDisposers();
  element.dropDependencies();
  try {
    build(element);
  } catch (...) {
    reportUncaught(std::current_exception(), "rebuilding " + element.name_);
    element.holder_ = std::move(old);
    discard(element);
    return;
  }
  if (old && !element.holder_->sameStateAs(*old)) element.notify(old->statePointer(), element.holder_->statePointer());
}

void Container::discard(Element& element) {
  auto self = element.shared_from_this();
  elements_.erase(element.key_);
  if (element.holder_) {
    element.holder_->element_ = nullptr;
    element.holder_->alive_.reset();
  }
  element.runDisposers();
  element.dropDependencies();
  for (auto& l : element.listeners_) l->active = false;
  element.listeners_.clear();
  for (Element* d : element.dependents_) {
    d->dependencies_.erase(std::remove_if(d->dependencies_.begin(), d->dependencies_.end(),
                                          [&](const auto& w) { return w.lock().get() == &element; }),
                           d->dependencies_.end());
  }
  element.dependents_.clear();
  element.holder_.reset();
}

void Container::invalidate(const ProviderBase& provider) {
  if (auto it = elements_.find(provider.key()); it != elements_.end()) rebuildOrDiscard(*it->second);
}

void Container::invalidateFamily(const FamilyBase& family) {
  std::vector<std::weak_ptr<Element>> members;
  for (auto& [key, element] : elements_) {
    if (key.handle == &family) members.push_back(element);
  }
  for (auto& weak : members) {
    if (auto e = weak.lock(); e && elements_.count(e->key_)) rebuildOrDiscard(*e);
  }
}

void Container::collectUnobserved() {
  bool changed = true;
  while (changed) {
    changed = false;
    std::vector<std::shared_ptr<Element>> unobserved;
    for (auto& [key, element] : elements_) {
      if (!element->observed() && !element->building_) unobserved.push_back(element);
    }
    for (auto& e : unobserved) {
      if (elements_.count(e->key_) && !e->observed()) {
        discard(*e);
        changed = true;
      }
    }
  }
}

void Container::scheduleCollect() {
  if (collectScheduled_ || destroying_) return;
  collectScheduled_ = true;
  QMetaObject::invokeMethod(
      &context_,
      [this] {
        collectScheduled_ = false;
        collectUnobserved();
      },
      Qt::QueuedConnection);
}

}  // namespace vorlane::state
