/*
 * Gives an extra file of a take as a plain record: where to download it, until when that address
 * holds, its checksum and which kind of matte it is. The kind is a union of empty case types, so
 * picking a case adds no data of its own. Code that looks for a matte tests the kind.
 */
#pragma once

// An extra file of a take (a human matte), chosen by "type_key".

#include <string>
#include <string_view>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"
#include "app/utils/instant.h"

namespace vorlane {

// kName is the case's name, the same as its factory's; kText is the text that stands under
// "type_key". Changing kText changes which stored or received JSON is recognised.
struct HumanMatteStillTakeArtifactType {
  static constexpr std::string_view kName = "humanMatteStill", kText = "HumanMatteStillTakeArtifactType";
};
struct HumanMatteVideoTakeArtifactType {
  static constexpr std::string_view kName = "humanMatteVideo", kText = "HumanMatteVideoTakeArtifactType";
};
struct UnknownTakeArtifactType {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

class TakeArtifactType : public record::RecordUnion<TakeArtifactType, HumanMatteStillTakeArtifactType,
                                                    HumanMatteVideoTakeArtifactType, UnknownTakeArtifactType> {
 public:
  static constexpr std::string_view kName = "TakeArtifactType";
  static constexpr std::string_view kKey = "type_key";
  VORLANE_RECORD_UNION(TakeArtifactType)

  static TakeArtifactType humanMatteStill() { return HumanMatteStillTakeArtifactType{}; }
  static TakeArtifactType humanMatteVideo() { return HumanMatteVideoTakeArtifactType{}; }
  static TakeArtifactType unknown() { return UnknownTakeArtifactType{}; }
};

struct TakeArtifact {
  std::string downloadUrl;
  Instant downloadExpire{};
  std::string checksum;
  TakeArtifactType artifactType{};

  static constexpr std::string_view kName = "TakeArtifact";
  VORLANE_VALUE_RECORD(TakeArtifact)
};

}  // namespace vorlane
