#pragma once

// What a storage area on the settings tab shows: its size in MB, or where measuring or clearing is.

#include <string>

#include "app/utils/tagged_union.h"

namespace vorlane {

struct StorageStateUninitialized {
  bool operator==(const StorageStateUninitialized&) const = default;
  std::string toString() const { return "StorageState.uninitialized()"; }
};

struct StorageStateLoading {
  bool operator==(const StorageStateLoading&) const = default;
  std::string toString() const { return "StorageState.loading()"; }
};

struct StorageStateLoaded {
  double size = 0;  // MB of 1,048,576
  bool operator==(const StorageStateLoaded&) const = default;
  std::string toString() const;
};

struct StorageStateClearing {
  bool operator==(const StorageStateClearing&) const = default;
  std::string toString() const { return "StorageState.clearing()"; }
};

struct StorageStateError {
  std::string error = "Error getting storage sizes";
  bool operator==(const StorageStateError&) const = default;
  std::string toString() const;
};

class StorageState : public TaggedUnion<StorageStateUninitialized, StorageStateLoading, StorageStateLoaded,
                                        StorageStateClearing, StorageStateError> {
 public:
  using TaggedUnion::TaggedUnion;
  StorageState() : TaggedUnion(StorageStateUninitialized{}) {}

  std::string toString() const {
    return match([](const auto& v) { return v.toString(); });
  }
};

}  // namespace vorlane
