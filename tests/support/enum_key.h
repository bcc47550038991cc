#pragma once

// The name of a Q_ENUM value, for failure messages: the kinds views publish are enums.

#include <QMetaEnum>

namespace vorlane::fakes {

template <typename E>
const char* enumKey(E value) {
  const char* key = QMetaEnum::fromType<E>().valueToKey(static_cast<int>(value));
  return key ? key : "?";
}

}  // namespace vorlane::fakes
