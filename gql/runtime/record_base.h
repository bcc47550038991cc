#pragma once

// CRTP base of every generated record kind: factory, rebuild, toBuilder and JSON entry.
// Only declared here: each area's source instantiates it once for its kinds
// (record_base_impl.h), so users of the generated headers compile none of it.

#include <functional>
#include <memory>

#include "gql/runtime/typed.h"

namespace vorlane::gql {

template <class R, class B, class Base = RecordData>
class Record : public Base {
 public:
  using Builder = B;

  static std::shared_ptr<const R> create(const std::function<void(B&)>& fill = {});
  std::shared_ptr<const R> rebuild(const std::function<void(B&)>& changes) const;
  B toBuilder() const;
  static std::shared_ptr<const R> fromJson(const Json& json);
  static const Serializer& serializer();
};

// The operation document of a request preset, parsed once.
OperationPtr makeOperation(const char* documentText, const char* operationName);

}  // namespace vorlane::gql
