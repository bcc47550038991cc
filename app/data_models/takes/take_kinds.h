/*
 * Models a take's small choices as unions of empty case types, so code tests a case by type and
 * not by comparing strings. Text from JSON becomes a case through fromJsonString and goes back out
 * through toJsonString as the case's kText. Orientation, capture direction and placeholder type
 * also have a second form, an object naming the case, which toRuntimeTypeJson cuts out of
 * toString. The human occlusion choice wraps the shared reading and writing in checks of its own,
 * which keep its unknown case out of the JSON.
 */
#pragma once

// The small unions of a take, each carried as one wire text inside the take's JSON.

#include <stdexcept>
#include <string>
#include <string_view>

#include "app/data_models/common/record_union.h"
#include "app/utils/json.h"

namespace vorlane {

namespace take_kinds {
// {"runtimeType": "<constructor>"}: a form of its own, outside the take's JSON.
template <class U>
Json runtimeTypeJson(const U& value) {
  // Relies on toString giving "<union>.<case>()". A change to that printed form, or a case that
  // prints something between its parentheses, would change this JSON too.
  const std::string text = value.toString();
  // "TakeOrientation.portrait()" -> "portrait"
  const auto dot = text.find('.');
  // Leaves out the dot and the closing "()", three characters in all. "TakeOrientation.portrait()"
  // has 26 characters and its dot at 15, so 8 characters are taken from position 16. Without a
  // dot, npos + 1 wraps to 0 and the text would just lose its last two characters.
  return Json{{"runtimeType", text.substr(dot + 1, text.size() - dot - 3)}};
}
}  // namespace take_kinds

struct TakeOrientationPortrait {
  static constexpr std::string_view kName = "portrait", kText = "portrait";
};
struct TakeOrientationLandscape {
  static constexpr std::string_view kName = "landscape", kText = "landscape";
};

// Any other text fails: there is no unknown orientation.
class TakeOrientation : public record::TextUnion<TakeOrientation, TakeOrientationPortrait, TakeOrientationLandscape> {
 public:
  using TextUnion::TextUnion;
  static constexpr std::string_view kName = "TakeOrientation";
  // Closes the set: a text that matches neither case is an error and not a fallback, so a further
  // orientation needs its own case type here before frame settings holding it can be read.
  static constexpr bool kClosed = true;

  static TakeOrientation portrait() { return TakeOrientationPortrait{}; }
  static TakeOrientation landscape() { return TakeOrientationLandscape{}; }

  Json toRuntimeTypeJson() const { return take_kinds::runtimeTypeJson(*this); }
  static TakeOrientation fromRuntimeTypeJson(const Json& json);
};

struct TakeOrientationCaptureDirectionUp {
  static constexpr std::string_view kName = "up", kText = "up";
};
struct TakeOrientationCaptureDirectionDown {
  static constexpr std::string_view kName = "down", kText = "down";
};

class TakeOrientationCaptureDirection
    : public record::TextUnion<TakeOrientationCaptureDirection, TakeOrientationCaptureDirectionUp,
                               TakeOrientationCaptureDirectionDown> {
 public:
  using TextUnion::TextUnion;
  static constexpr std::string_view kName = "TakeOrientationCaptureDirection";
  static constexpr bool kClosed = true;

  static TakeOrientationCaptureDirection up() { return TakeOrientationCaptureDirectionUp{}; }
  static TakeOrientationCaptureDirection down() { return TakeOrientationCaptureDirectionDown{}; }

  Json toRuntimeTypeJson() const { return take_kinds::runtimeTypeJson(*this); }
  static TakeOrientationCaptureDirection fromRuntimeTypeJson(const Json& json);
};

struct HumanOcclusionPreferenceNone {
  static constexpr std::string_view kName = "none", kText = "None";
};
struct HumanOcclusionPreferencePreferHumanStencil {
  // The wire text ends in "Occlusion" and the case name does not, so this text cannot be derived
  // from kName.
  static constexpr std::string_view kName = "preferHumanStencil", kText = "PreferHumanStencilOcclusion";
};
struct HumanOcclusionPreferencePreferHumanDepth {
  static constexpr std::string_view kName = "preferHumanDepth", kText = "PreferHumanDepthOcclusion";
};
// Only ever built in code: no text reads as it, and it has none to write.
struct HumanOcclusionPreferenceUnknown {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

// The fromJsonString and toJsonString defined here hide the base's functions of the same names. A
// call made through the base type would skip both checks for the unknown case.
class HumanOcclusionPreference
    : public record::TextUnion<HumanOcclusionPreference, HumanOcclusionPreferenceNone,
                               HumanOcclusionPreferencePreferHumanStencil, HumanOcclusionPreferencePreferHumanDepth,
                               HumanOcclusionPreferenceUnknown> {
 public:
  using TextUnion::TextUnion;
  static constexpr std::string_view kName = "HumanOcclusionPreference";
  static constexpr bool kClosed = true;

  static HumanOcclusionPreference none() { return HumanOcclusionPreferenceNone{}; }
  static HumanOcclusionPreference preferHumanStencil() { return HumanOcclusionPreferencePreferHumanStencil{}; }
  static HumanOcclusionPreference preferHumanDepth() { return HumanOcclusionPreferencePreferHumanDepth{}; }
  static HumanOcclusionPreference unknown() { return HumanOcclusionPreferenceUnknown{}; }

  // The three wire texts only; anything else fails "unhandled <text>".
  static HumanOcclusionPreference fromJsonString(std::string_view text) {
    HumanOcclusionPreference out = TextUnion::fromJsonString(text);
    // The unknown case has a kText like the others, so the check is made on the result and not on
    // the text: whichever way the base reached that case, it is refused with a read error.
    if (out.is<HumanOcclusionPreferenceUnknown>()) {
      throw JsonReadError({}, std::string(kName), "unhandled " + std::string(text));
    }
    return out;
  }
  // Raises "unhandled HumanOcclusionPreference.unknown()" for the unknown one.
  std::string_view toJsonString() const {
    // A logic_error and not a JsonReadError, because the value was put there by code:
    // fromJsonString does not let it through.
    if (is<HumanOcclusionPreferenceUnknown>()) throw std::logic_error("unhandled " + toString());
    return TextUnion::toJsonString();
  }
};

struct TakePlaceholderTypeStillAr {
  static constexpr std::string_view kName = "stillAr", kText = "StillARTakePlaceholderType";
};
struct TakePlaceholderTypeVideoAr {
  static constexpr std::string_view kName = "videoAr", kText = "VideoARTakePlaceholderType";
};
struct TakePlaceholderTypeUnknown {
  static constexpr std::string_view kName = "unknown", kText = "UnknownARTakePlaceholderType";
};

// An unrecognised text reads as unknown and is written back as "UnknownARTakePlaceholderType".
class TakePlaceholderType : public record::TextUnion<TakePlaceholderType, TakePlaceholderTypeStillAr,
                                                     TakePlaceholderTypeVideoAr, TakePlaceholderTypeUnknown> {
 public:
  using TextUnion::TextUnion;
  static constexpr std::string_view kName = "TakePlaceholderType";

  static TakePlaceholderType stillAr() { return TakePlaceholderTypeStillAr{}; }
  static TakePlaceholderType videoAr() { return TakePlaceholderTypeVideoAr{}; }
  static TakePlaceholderType unknown() { return TakePlaceholderTypeUnknown{}; }

  // Copies the viewed text into a string of its own, so the result does not depend on how long
  // that text lives. The API gets the same text as the JSON.
  std::string toGql() const { return std::string(toJsonString()); }

  // For the still case this names the constructor, {"runtimeType": "stillAr"}, where toJsonString
  // gives "StillARTakePlaceholderType". The two forms are not interchangeable.
  Json toRuntimeTypeJson() const { return take_kinds::runtimeTypeJson(*this); }
  static TakePlaceholderType fromRuntimeTypeJson(const Json& json);
};

}  // namespace vorlane
