#pragma once

// Base of the hand-written request models. A model lists its fields once, in `fieldList()`,
// a tuple of field("name", value) declared in its header and defined in its source; equality,
// the hash and the text form are made from that list. Only declared here: each model's source
// instantiates them (request_model_impl.h), so users of a model need not see the types of its
// fields complete, nor instantiate the list.

#include <concepts>
#include <cstddef>
#include <functional>
#include <string>
#include <tuple>

namespace vorlane::gql {

template <class T>
struct ModelField {
  const char* name;
  const T& value;
  bool emptyIsNull = false;  // a text that was not given is empty and prints as "null"
};

template <class T>
ModelField<T> field(const char* name, const T& value) {
  return {name, value};
}

// A request id that is empty when not given.
inline ModelField<std::string> idField(const char* name, const std::string& value) { return {name, value, true}; }

// M names itself in kModelName; its text form is "<kModelName>(name: value, ...)" and its hash
// starts from that name, so that models with equal fields still hash apart.
template <class M>
class RequestModel {
 public:
  bool operator==(const RequestModel& o) const;
  std::size_t hash() const;
  std::string toString() const;
};

}  // namespace vorlane::gql

template <class M>
requires std::derived_from<M, vorlane::gql::RequestModel<M>>
struct std::hash<M> {
  std::size_t operator()(const M& m) const { return m.hash(); }
};
