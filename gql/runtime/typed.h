#pragma once

// Typed views over the untyped runtime, used by the generated record, builder and
// enumeration classes. Everything here is small and inline; the work is in the runtime.

#include <concepts>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "gql/runtime/builder.h"
#include "gql/runtime/record.h"
#include "gql/runtime/serializers.h"

namespace vorlane::gql {

// Base of the generated enumerations: one immutable constant per value.
template <class E>
class EnumBase {
 public:
  const char* name() const { return E::descriptor().values[index_]; }
  int index() const { return index_; }
  static E fromIndex(int i) { return E(i); }
  // Exact, case-sensitive; ArgumentError carrying the text when no value matches.
  static E valueOf(std::string_view text) { return E(enumIndex(E::descriptor(), text)); }
  static std::vector<E> values() {
    std::vector<E> out;
    for (int i = 0; i < E::descriptor().count; ++i) out.push_back(E(i));
    return out;
  }
  static const Serializer& serializer() { return *serializers().forKind(&E::descriptor()); }
  std::string toString() const { return name(); }
  bool operator==(const EnumBase& o) const { return index_ == o.index_; }
  uint32_t hash() const { return valueHash(Value(EnumVal{&E::descriptor(), index_})); }

 protected:
  constexpr explicit EnumBase(int i) : index_(i) {}

 private:
  int index_;
};

template <class T>
concept EnumKind = std::derived_from<T, EnumBase<T>>;
template <class T>
concept RecordKind = std::derived_from<T, RecordData>;
// A fragment interface: the records behind it are found by a cross cast.
template <class T>
concept InterfaceKind = std::is_polymorphic_v<T> && !RecordKind<T>;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
  using Inner = T;
};

// How a logical element type is stored, read and written.
template <class T>
struct Conv {
  using Get = T;  // what a record getter returns for a required value
  using Put = T;  // what a builder takes
  static Get get(const Value& v) { return std::get<T>(v.v); }
  static Value put(Put x) { return Value(std::move(x)); }
  static const TypeDesc* type() {
    static const TypeDesc t{std::is_same_v<T, std::string> ? Kind::Text
                            : std::is_same_v<T, int64_t>   ? Kind::Int
                            : std::is_same_v<T, double>    ? Kind::Real
                                                           : Kind::Bool,
                            false, nullptr, nullptr};
    return &t;
  }
};

template <EnumKind E>
struct Conv<E> {
  using Get = E;
  using Put = E;
  static Get get(const Value& v) { return E::fromIndex(std::get<EnumVal>(v.v).index); }
  static Value put(Put x) { return Value(EnumVal{&E::descriptor(), x.index()}); }
  static const TypeDesc* type() {
    static const TypeDesc t{Kind::Enum, false, &E::descriptor(), nullptr};
    return &t;
  }
};

template <RecordKind R>
struct Conv<R> {
  using Get = const R&;
  using Put = std::shared_ptr<const R>;
  static Get get(const Value& v) { return static_cast<const R&>(*std::get<RecordPtr>(v.v)); }
  static Value put(Put x) { return Value(RecordPtr(std::move(x))); }
  static const TypeDesc* type() {
    static const TypeDesc t{Kind::Record, false, &R::descriptor(), nullptr};
    return &t;
  }
};

// Elements of a list read through an interface; lists are built from records only.
template <InterfaceKind I>
struct Conv<I> {
  using Get = const I&;
  static Get get(const Value& v) { return dynamic_cast<const I&>(*std::get<RecordPtr>(v.v)); }
};
// Elements that may be null.
template <InterfaceKind I>
struct Conv<const I*> {
  using Get = const I*;
  static Get get(const Value& v) { return v.isNull() ? nullptr : &Conv<I>::get(v); }
};

template <class T>
struct Conv<std::optional<T>> {
  using Get = std::conditional_t<RecordKind<T>, const T*, std::optional<T>>;
  using Put = std::conditional_t<RecordKind<T>, std::shared_ptr<const T>, std::optional<T>>;
  static Get get(const Value& v) {
    if constexpr (RecordKind<T>) {
      return v.isNull() ? nullptr : &Conv<T>::get(v);
    } else {
      return v.isNull() ? std::nullopt : std::optional<T>(Conv<T>::get(v));
    }
  }
  static Value put(Put x) {
    if constexpr (RecordKind<T>) {
      return x ? Conv<T>::put(std::move(x)) : Value();
    } else {
      return x ? Conv<T>::put(std::move(*x)) : Value();
    }
  }
  static const TypeDesc* type() {
    static const TypeDesc t{Conv<T>::type()->kind, true, Conv<T>::type()->ref, nullptr};
    return &t;
  }
};

// Read-only typed view of a built list.
template <class T>
class ListView {
 public:
  explicit ListView(ListPtr items) : items_(std::move(items)) {}
  std::size_t size() const { return items_->size(); }
  bool empty() const { return items_->empty(); }
  typename Conv<T>::Get operator[](std::size_t i) const { return Conv<T>::get((*items_)[i]); }

  class Iterator {
   public:
    Iterator(const ListView* list, std::size_t i) : list_(list), i_(i) {}
    typename Conv<T>::Get operator*() const { return (*list_)[i_]; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const Iterator& o) const { return i_ == o.i_; }

   private:
    const ListView* list_;
    std::size_t i_;
  };
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, size()); }

  std::vector<std::decay_t<typename Conv<T>::Get>> toVector() const requires(!RecordKind<T> && !InterfaceKind<T>) {
    std::vector<std::decay_t<typename Conv<T>::Get>> out;
    for (const auto& v : *items_) out.push_back(Conv<T>::get(v));
    return out;
  }
  const ListPtr& raw() const { return items_; }

 private:
  ListPtr items_;
};

// A list builder handle; copies share the same list.
template <class T>
class ListBuilder {
 public:
  ListBuilder() : list_(std::make_shared<DynList>(Conv<T>::type())) {}
  ListBuilder(std::initializer_list<typename Conv<T>::Put> items) : ListBuilder() {
    for (const auto& i : items) add(i);
  }
  explicit ListBuilder(ListBuilderPtr list) : list_(std::move(list)) {}

  ListBuilder& add(typename Conv<T>::Put item) {
    list_->items().push_back(Conv<T>::put(std::move(item)));
    return *this;
  }
  ListBuilder& clear() {
    list_->items().clear();
    return *this;
  }
  // Drops the items the predicate selects, keeping the others in their order.
  ListBuilder& removeWhere(const std::function<bool(typename Conv<T>::Get)>& drop) {
    std::erase_if(list_->items(), [&](const Value& v) { return drop(Conv<T>::get(v)); });
    return *this;
  }
  std::size_t size() const { return list_->view().size(); }
  typename Conv<T>::Get operator[](std::size_t i) const { return Conv<T>::get(list_->view()[i]); }
  const ListBuilderPtr& ptr() const { return list_; }

 private:
  ListBuilderPtr list_;
};

// Base of the generated builders: a shared handle to the untyped builder.
class BuilderHandle {
 public:
  explicit BuilderHandle(BuilderPtr b) : b_(std::move(b)) {}
  const BuilderPtr& ptr() const { return b_; }

 protected:
  template <class T>
  auto getValue(int i) const {
    return Conv<std::optional<T>>::get(b_->get(i));
  }
  template <class T>
  void setValue(int i, typename Conv<std::optional<T>>::Put v) {
    b_->set(i, Conv<std::optional<T>>::put(std::move(v)));
  }
  template <class T>
  ListBuilder<T> listAt(int i) {
    return ListBuilder<T>(b_->list(i));
  }
  template <class T>
  void setList(int i, const std::optional<ListBuilder<T>>& l) {
    b_->setList(i, l ? l->ptr() : nullptr);
  }
  template <class B>
  void setNested(int i, const std::optional<B>& nb) {
    b_->setNested(i, nb ? nb->ptr() : nullptr);
  }
  template <class R>
  std::shared_ptr<const R> buildAs() {
    return std::static_pointer_cast<const R>(b_->build());
  }

  BuilderPtr b_;
};

// Helpers of the generated record classes.
template <class T>
typename Conv<T>::Get fieldAs(const RecordData& r, int i) {
  return Conv<T>::get(r.fields()[i]);
}
template <class T>
ListView<T> listAs(const RecordData& r, int i) {
  return ListView<T>(std::get<ListPtr>(r.fields()[i].v));
}
template <class T>
std::optional<ListView<T>> optListAs(const RecordData& r, int i) {
  const Value& v = r.fields()[i];
  if (v.isNull()) return std::nullopt;
  return ListView<T>(std::get<ListPtr>(v.v));
}

// The stored list of a list field, null when absent: what an interface's list getter views.
inline ListPtr listPtrAt(const RecordData& r, int i) {
  const Value& v = r.fields()[i];
  return v.isNull() ? nullptr : std::get<ListPtr>(v.v);
}
template <class T>
std::optional<ListView<T>> optListView(ListPtr items) {
  if (!items) return std::nullopt;
  return ListView<T>(std::move(items));
}

// Shared JSON entry of the generated fromJson.
template <class R>
std::shared_ptr<const R> readAs(const Json& json) {
  return std::static_pointer_cast<const R>(serializers().read(R::descriptor(), json));
}

// Value of a field preset, for the descriptor tables.
template <class T>
Value presetOf(T v) {
  return Value(std::move(v));
}

}  // namespace vorlane::gql
