#pragma once

// CRTP base of every generated record kind: factory, rebuild, toBuilder and JSON entry.

#include <functional>
#include <memory>

#include "gql/runtime/typed.h"

namespace vorlane::gql {

template <class R, class B, class Base = RecordData>
class Record : public Base {
 public:
  using Builder = B;

  static std::shared_ptr<const R> create(const std::function<void(B&)>& fill = {}) {
    B b;
    if (fill) fill(b);
    return b.build();
  }
  std::shared_ptr<const R> rebuild(const std::function<void(B&)>& changes) const {
    B b = toBuilder();
    changes(b);
    return b.build();
  }
  B toBuilder() const { return B(std::make_shared<DynBuilder>(this->shared_from_this())); }
  static std::shared_ptr<const R> fromJson(const Json& json) { return readAs<R>(json); }
  static const Serializer& serializer() { return *serializers().forKind(&R::descriptor()); }
};

// The operation document of a request preset, parsed once.
OperationPtr makeOperation(const char* documentText, const char* operationName);

}  // namespace vorlane::gql
