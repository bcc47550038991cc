#pragma once

// Where the compositing blend file shipped with the application lies on disk, once it does.

#include <cstddef>
#include <string>

#include "app/utils/tagged_union.h"

namespace vorlane {

struct AssetUnpackerStateUnpacking {
  bool operator==(const AssetUnpackerStateUnpacking&) const = default;
};

struct AssetUnpackerStateUnpacked {
  std::string compositorPath;
  bool operator==(const AssetUnpackerStateUnpacked&) const = default;
};

class AssetUnpackerState : public TaggedUnion<AssetUnpackerStateUnpacking, AssetUnpackerStateUnpacked> {
 public:
  using TaggedUnion::TaggedUnion;
  AssetUnpackerState() : TaggedUnion(AssetUnpackerStateUnpacking{}) {}

  static AssetUnpackerState unpacking() { return AssetUnpackerStateUnpacking{}; }
  static AssetUnpackerState unpacked(std::string compositorPath) { return AssetUnpackerStateUnpacked{std::move(compositorPath)}; }

  std::string toString() const;
  std::size_t hash() const;
};

}  // namespace vorlane
