/*
 * Models the display as a union of five alternatives, one held at a time. The loaded and error
 * alternatives carry a value and list it through fields(); the others are told apart by type
 * alone. Equality is defaulted, so two loaded states are equal when their sizes are.
 */
#pragma once

// What a storage area on the settings tab shows: its size in MB, or where measuring or clearing is.

#include <string>
#include <tuple>

#include "app/utils/field_union.h"

namespace vorlane {

struct StorageStateUninitialized {
  static constexpr const char* kName = "uninitialized";
  bool operator==(const StorageStateUninitialized&) const = default;
};

struct StorageStateLoading {
  static constexpr const char* kName = "loading";
  bool operator==(const StorageStateLoading&) const = default;
};

struct StorageStateLoaded {
  static constexpr const char* kName = "loaded";
  double size = 0;  // MB of 1,048,576
  auto fields() const { return std::tuple{unionField("size", size)}; }
  bool operator==(const StorageStateLoaded&) const = default;
};

struct StorageStateClearing {
  static constexpr const char* kName = "clearing";
  bool operator==(const StorageStateClearing&) const = default;
};

struct StorageStateError {
  static constexpr const char* kName = "error";
  // Shown when the state is made without a text of its own.
  std::string error = "Error getting storage sizes";
  auto fields() const { return std::tuple{unionField("error", error)}; }
  bool operator==(const StorageStateError&) const = default;
};

class StorageState : public FieldUnion<StorageState, StorageStateUninitialized, StorageStateLoading, StorageStateLoaded,
                                       StorageStateClearing, StorageStateError> {
 public:
  static constexpr const char* kName = "StorageState";
  using FieldUnion::FieldUnion;
  // A new state starts as uninitialized, which keeps "not measured yet" distinct from a loaded
  // size of 0.
  StorageState() : FieldUnion(StorageStateUninitialized{}) {}
};

}  // namespace vorlane
