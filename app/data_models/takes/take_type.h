/*
 * Keeps, for each kind of take, what is needed to find, fetch and check its files. Still and video
 * takes list them as groups of checksum, address and expiry; a placeholder carries just its own
 * kind, and an unknown take nothing. Take asks which case is held, and its isStill and isVideo are
 * both false for a placeholder or unknown take. File paths are worked out by Take's getters, not
 * here.
 */
#pragma once

// The kind of a take and its files, chosen by "take_type_key". Each file is a checksum (Base64 of
// its MD5), a signed download address and the address's expiry.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"
#include "app/data_models/takes/take_kinds.h"
#include "app/utils/instant.h"

namespace vorlane {

struct StillARTakeType {
  static constexpr std::string_view kName = "stillARTakeType", kText = "StillARTakeType";
  // The frame data and backplate checksums are plain strings, while their address and expiry may
  // be missing. Depth and human depth may be absent altogether, so all three of their parts are
  // optional.
  std::string frameDataChecksum;
  std::optional<std::string> frameDataDownloadUrl{};
  std::optional<Instant> frameDataDownloadExpire{};
  std::string stillArBackplateChecksum;
  std::optional<std::string> stillArBackplateDownloadUrl{};
  std::optional<Instant> stillArBackplateDownloadExpire{};
  std::optional<std::string> stillArDepthDownloadUrl{};
  std::optional<std::string> stillArDepthChecksum{};
  std::optional<Instant> stillArDepthDownloadExpire{};
  std::optional<std::string> stillArHumanDepthDownloadUrl{};
  std::optional<std::string> stillArHumanDepthChecksum{};
  std::optional<Instant> stillArHumanDepthDownloadExpire{};
  HumanOcclusionPreference humanOcclusion{};

  VORLANE_RECORD_FIELDS
};

struct VideoARTakeType {
  static constexpr std::string_view kName = "videoARTakeType", kText = "VideoARTakeType";
  std::int64_t frameCount = 0;
  std::string recordFormat;
  std::string frameDataChecksum;
  std::optional<std::string> frameDataDownloadUrl{};
  std::optional<Instant> frameDataDownloadExpire{};
  std::string videoArBackplateChecksum;
  std::optional<std::string> videoArBackplateDownloadUrl{};
  std::optional<Instant> videoArBackplateDownloadExpire{};
  std::optional<std::string> videoArAudioChecksum{};
  std::optional<std::string> videoArAudioDownloadUrl{};
  std::optional<Instant> videoArAudioDownloadExpire{};
  // For the depth files the checksum comes before the address here, but after it in
  // StillARTakeType. Both are optional strings, so filling one struct by position in the other's
  // order would compile and swap them.
  std::optional<std::string> videoArDepthChecksum{};
  std::optional<std::string> videoArDepthDownloadUrl{};
  std::optional<Instant> videoArDepthDownloadExpire{};
  std::optional<std::string> videoArHumanDepthChecksum{};
  std::optional<std::string> videoArHumanDepthDownloadUrl{};
  std::optional<Instant> videoArHumanDepthDownloadExpire{};
  HumanOcclusionPreference humanOcclusion{};

  VORLANE_RECORD_FIELDS
};

struct PlaceholderTakeType {
  static constexpr std::string_view kName = "placeholderTakeType", kText = "PlaceholderTakeType";
  // A placeholder text that is not recognised becomes the unknown placeholder type; the take still
  // counts as a placeholder and not as UnknownTakeType.
  TakePlaceholderType placeholderType{};

  VORLANE_RECORD_FIELDS
};

// Any other "take_type_key"; without the key it writes "unknownTakeType".
struct UnknownTakeType {
  static constexpr std::string_view kName = "unknownTakeType", kText = "unknownTakeType";
};

class TakeType
    : public record::RecordUnion<TakeType, StillARTakeType, VideoARTakeType, PlaceholderTakeType, UnknownTakeType> {
 public:
  static constexpr std::string_view kName = "TakeType";
  static constexpr std::string_view kKey = "take_type_key";
  VORLANE_RECORD_UNION(TakeType)

  static TakeType stillARTakeType(StillARTakeType still) { return TakeType(std::move(still)); }
  static TakeType videoARTakeType(VideoARTakeType video) { return TakeType(std::move(video)); }
  static TakeType placeholderTakeType(TakePlaceholderType placeholderType) {
    return PlaceholderTakeType{placeholderType};
  }
  static TakeType unknownTakeType() { return UnknownTakeType{}; }
};

}  // namespace vorlane
