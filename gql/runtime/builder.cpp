/*
 * Builds immutable records and lists by copy on write. A builder is either untouched, holding a
 * finished seed, or touched, holding editable slots; the first access to a member unpacks the seed
 * one level deep, giving its records and lists seeded builders of their own. Building works from
 * the parts upwards, and the result becomes the new seed. Parts that nobody touched are therefore
 * shared between the old record and the new one.
 */
#include "gql/runtime/builder.h"

#include <optional>

namespace vorlane::gql {

List& DynList::items() {
  if (seed_ && !touched_) items_ = *seed_;
  touched_ = true;
  seed_.reset();
  return items_;
}

ListPtr DynList::build() {
  if (seed_ && !touched_) return seed_;
  // Checked before any state changes, so a list that fails here keeps its items.
  if (!element_->nullable) {
    for (const auto& item : items_)
      if (item.isNull()) throw JsonTypeError("A list of non-null elements holds null");
  }
  seed_ = std::make_shared<const List>(items_);
  touched_ = false;
  items_.clear();
  return seed_;
}

BuilderPtr freshBuilder(const RecordDesc* desc) { return std::make_shared<DynBuilder>(desc); }
BuilderPtr seededBuilder(const RecordData& record) { return std::make_shared<DynBuilder>(record.shared_from_this()); }

DynBuilder::DynBuilder(const RecordDesc* desc) : desc_(desc), slots_(desc->fieldCount) {
  for (int i = 0; i < desc->fieldCount; ++i)
    if (desc->fields[i].preset) slots_[i].value = desc->fields[i].preset();
}

// desc_ is declared before seed_, so the seed is read before it is moved from; it must not be
// null.
DynBuilder::DynBuilder(RecordPtr seed) : desc_(&seed->desc()), seed_(std::move(seed)), touched_(false) {}

void DynBuilder::touch() {
  if (touched_) return;
  touched_ = true;
  slots_.assign(desc_->fieldCount, Slot{});
  for (int i = 0; i < desc_->fieldCount; ++i) {
    const Value& v = seed_->fields()[i];
    // fields[i] returns a FieldDesc by value; binding its member to a const reference keeps that
    // temporary alive for the whole pass.
    const TypeDesc& t = desc_->fields[i].type;
    if (t.kind == Kind::Record) {
      if (auto* r = std::get_if<RecordPtr>(&v.v)) slots_[i].nested = std::make_shared<DynBuilder>(*r);
    } else if (t.kind == Kind::List) {
      if (auto* l = std::get_if<ListPtr>(&v.v)) slots_[i].list = std::make_shared<DynList>(t.element, *l);
    } else {
      slots_[i].value = v;
    }
  }
  seed_.reset();
}

const Value& DynBuilder::get(int field) {
  // Even a read unpacks the seed, so the next build makes a new record instead of returning the
  // old one.
  touch();
  return slots_[field].value;
}

void DynBuilder::set(int field, Value v) {
  touch();
  slots_[field].value = std::move(v);
}

const BuilderPtr& DynBuilder::nested(int field) {
  touch();
  // The returned reference points into slots_, which replace() and a successful build of a touched
  // builder clear; copy the pointer to keep it longer.
  auto& n = slots_[field].nested;
  if (!n) n = std::make_shared<DynBuilder>(desc_->fields[field].type.recordDesc());
  return n;
}

void DynBuilder::setNested(int field, BuilderPtr b) {
  touch();
  slots_[field].nested = std::move(b);
}

bool DynBuilder::hasNested(int field) {
  touch();
  return slots_[field].nested != nullptr;
}

const ListBuilderPtr& DynBuilder::list(int field) {
  touch();
  auto& l = slots_[field].list;
  if (!l) l = std::make_shared<DynList>(desc_->fields[field].type.element);
  return l;
}

void DynBuilder::setList(int field, ListBuilderPtr l) {
  touch();
  slots_[field].list = std::move(l);
}

void DynBuilder::replace(RecordPtr record) {
  if (!record) throw std::invalid_argument("Invalid argument(s) (other): Must not be null");
  seed_ = std::move(record);
  desc_ = &seed_->desc();
  touched_ = false;
  slots_.clear();
}

RecordPtr DynBuilder::build() {
  if (!touched_) return seed_;
  const int n = desc_->fieldCount;
  std::vector<Value> values(n);
  std::optional<NullFieldError> firstNull;
  // A failing nested part is reported in preference to a missing plain field.
  std::optional<NestedFieldError> firstNested;
  for (int i = 0; i < n; ++i) {
    const FieldDesc& f = desc_->fields[i];
    Slot& slot = slots_[i];
    try {
      if (f.type.kind == Kind::Record) {
        // A required record never set is built from its presets, so its own missing fields surface
        // as a nested failure; a required list simply becomes empty.
        if (!slot.nested && f.required) slot.nested = std::make_shared<DynBuilder>(f.type.recordDesc());
        if (slot.nested) values[i] = slot.nested->build();
      } else if (f.type.kind == Kind::List) {
        if (!slot.list && f.required) slot.list = std::make_shared<DynList>(f.type.element);
        if (slot.list) values[i] = slot.list->build();
      } else {
        values[i] = slot.value;
        if (f.required && values[i].isNull() && !firstNull) firstNull.emplace(desc_->name, f.name);
      }
    } catch (const std::exception& e) {
      // The loop carries on after a failure: if plain field 0 is null and nested field 2 throws,
      // field 2 is the one reported.
      if (!firstNested) firstNested.emplace(desc_->name, f.name, e.what());
    }
  }
  // Throwing here leaves the slots in place, so the caller can fill the gap and build again.
  if (firstNested) throw *firstNested;
  if (firstNull) throw *firstNull;
  std::shared_ptr<RecordData> record(desc_->make());
  record->init(desc_, std::move(values));
  // Reseeding drops the slots, so nested builders obtained earlier no longer feed this one, and
  // later edits leave the returned record alone.
  replace(record);
  return seed_;
}

}  // namespace vorlane::gql
