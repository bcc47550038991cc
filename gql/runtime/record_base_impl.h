/*
 * Builds records through their builder type B and finds their serializer in the shared registry; a
 * rebuild works on a new builder and leaves this record as it was.
 */
#pragma once

// Members of the record base, for the generated sources that instantiate it.

#include "gql/runtime/record_base.h"

namespace vorlane::gql {

template <class R, class B, class Base>
std::shared_ptr<const R> Record<R, B, Base>::create(const std::function<void(B&)>& fill) {
  B b;
  if (fill) fill(b);
  return b.build();
}

template <class R, class B, class Base>
std::shared_ptr<const R> Record<R, B, Base>::rebuild(const std::function<void(B&)>& changes) const {
  B b = toBuilder();
  // Unlike create, this needs a non-empty function: calling an empty one throws
  // std::bad_function_call.
  changes(b);
  return b.build();
}

template <class R, class B, class Base>
B Record<R, B, Base>::toBuilder() const {
  return B(seededBuilder(*this));
}

template <class R, class B, class Base>
std::shared_ptr<const R> Record<R, B, Base>::fromJson(const Json& json) {
  return readAs<R>(json);
}

template <class R, class B, class Base>
const Serializer& Record<R, B, Base>::serializer() {
  // The kind must be registered, since forKind returns null for an unknown descriptor.
  return *serializers().forKind(&R::descriptor());
}

}  // namespace vorlane::gql
