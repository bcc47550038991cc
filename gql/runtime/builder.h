#pragma once

// Untyped builders behind every generated builder. A builder seeded with a record copies
// nothing until a member is touched, and building it untouched returns that record.

#include <memory>
#include <vector>

#include "gql/runtime/record.h"

namespace vorlane::gql {

class DynBuilder;
class DynList;
using BuilderPtr = std::shared_ptr<DynBuilder>;
using ListBuilderPtr = std::shared_ptr<DynList>;

// A list builder: finished element values, seeded lazily like record builders.
class DynList {
 public:
  explicit DynList(const TypeDesc* element, ListPtr seed = nullptr) : element_(element), seed_(std::move(seed)) {}

  const TypeDesc* element() const { return element_; }
  List& items();
  const List& view() const { return seed_ && !touched_ ? *seed_ : items_; }
  ListPtr build();

 private:
  const TypeDesc* element_;
  ListPtr seed_;
  bool touched_ = false;
  List items_;
};

class DynBuilder {
 public:
  // A fresh builder with the kind's presets.
  explicit DynBuilder(const RecordDesc* desc);
  // A builder seeded with a record.
  explicit DynBuilder(RecordPtr seed);

  const RecordDesc& desc() const { return *desc_; }

  // Plain, enumeration, union and document members.
  const Value& get(int field);
  void set(int field, Value v);
  // Nested record members: created with presets on first access.
  const BuilderPtr& nested(int field);
  void setNested(int field, BuilderPtr b);
  bool hasNested(int field);
  // List members: created empty on first access.
  const ListBuilderPtr& list(int field);
  void setList(int field, ListBuilderPtr l);

  // Become a copy of the given record (seeded, untouched).
  void replace(RecordPtr record);
  RecordPtr build();

 private:
  struct Slot {
    Value value;
    BuilderPtr nested;
    ListBuilderPtr list;
  };
  void touch();

  const RecordDesc* desc_;
  RecordPtr seed_;
  bool touched_ = true;
  std::vector<Slot> slots_;
};

// Builders made out of line, so that the generated classes do not each instantiate them.
BuilderPtr freshBuilder(const RecordDesc* desc);
BuilderPtr seededBuilder(const RecordData& record);

}  // namespace vorlane::gql
