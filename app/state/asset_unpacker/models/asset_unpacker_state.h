/*
 * Holds one of two alternatives: still unpacking, or unpacked with the path of the copy. The
 * static functions wrap an alternative through the constructors inherited from FieldUnion, and a
 * default-constructed value is unpacking.
 */
#pragma once

// Where the compositing blend file shipped with the application lies on disk, once it does.

#include <cstddef>
#include <string>
#include <tuple>

#include "app/utils/field_union.h"

namespace vorlane {

struct AssetUnpackerStateUnpacking {
  static constexpr const char* kName = "unpacking";
  bool operator==(const AssetUnpackerStateUnpacking&) const = default;
};

struct AssetUnpackerStateUnpacked {
  static constexpr const char* kName = "unpacked";
  // The path as extractBlenderFile() returned it, set only after the copy was found or written.
  std::string compositorPath;
  auto fields() const { return std::tuple{unionField("compositorPath", compositorPath)}; }
  bool operator==(const AssetUnpackerStateUnpacked&) const = default;
};

class AssetUnpackerState
    : public FieldUnion<AssetUnpackerState, AssetUnpackerStateUnpacking, AssetUnpackerStateUnpacked> {
 public:
  static constexpr const char* kName = "AssetUnpackerState";
  using FieldUnion::FieldUnion;
  AssetUnpackerState() : FieldUnion(AssetUnpackerStateUnpacking{}) {}

  static AssetUnpackerState unpacking() { return AssetUnpackerStateUnpacking{}; }
  // Takes the path by value and moves it on.
  static AssetUnpackerState unpacked(std::string compositorPath) {
    return AssetUnpackerStateUnpacked{std::move(compositorPath)};
  }
};

}  // namespace vorlane
