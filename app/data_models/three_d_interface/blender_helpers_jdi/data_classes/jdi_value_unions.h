/*
 * Models each choice as a set of empty tag structs gathered under one RecordUnion class. A tag
 * holds no data: its type is the choice, and its kText is the text that goes under the union's
 * kKey. The static factories build a tag, which converts to the union on return. A new choice
 * needs a tag, an entry in the base class's type list and a factory.
 */
#pragma once

// The fixed choices of a take description, each written as {"value": "<text>"}.

#include <string_view>

#include "app/data_models/common/record_union.h"

namespace vorlane {

struct JdiTakeTypeArStill {
  // The two strings differ on purpose: kName matches the factory's name, while kText is the JSON
  // text, so a still take is {"value": "ar_still"}. Changing kText changes what the add-ons
  // receive.
  static constexpr std::string_view kName = "arStill", kText = "ar_still";
};
struct JdiTakeTypeArVideo {
  static constexpr std::string_view kName = "arVideo", kText = "ar_video";
};

// Passing the class itself as the first base argument lets the shared base work with this exact
// type; the remaining arguments are the permitted tags.
class JdiTakeType : public record::RecordUnion<JdiTakeType, JdiTakeTypeArStill, JdiTakeTypeArVideo> {
 public:
  static constexpr std::string_view kName = "JdiTakeType";
  // Key that holds the chosen tag's text. The unions in this header all use the same one.
  static constexpr std::string_view kKey = "value";
  VORLANE_WRITTEN_RECORD_UNION(JdiTakeType)

  static JdiTakeType arStill() { return JdiTakeTypeArStill{}; }
  static JdiTakeType arVideo() { return JdiTakeTypeArVideo{}; }
};

struct JdiTakeOrientationPortrait {
  static constexpr std::string_view kName = "portrait", kText = "portrait";
};
struct JdiTakeOrientationLandscape {
  static constexpr std::string_view kName = "landscape", kText = "landscape";
};

// A separate type from the capture direction below, so the compiler refuses one where the other is
// expected although both are written in the same shape.
class JdiTakeOrientation
    : public record::RecordUnion<JdiTakeOrientation, JdiTakeOrientationPortrait, JdiTakeOrientationLandscape> {
 public:
  static constexpr std::string_view kName = "JdiTakeOrientation";
  static constexpr std::string_view kKey = "value";
  VORLANE_WRITTEN_RECORD_UNION(JdiTakeOrientation)

  static JdiTakeOrientation portrait() { return JdiTakeOrientationPortrait{}; }
  static JdiTakeOrientation landscape() { return JdiTakeOrientationLandscape{}; }
};

struct JdiTakeOrientationCaptureDirectionUp {
  static constexpr std::string_view kName = "up", kText = "up";
};
struct JdiTakeOrientationCaptureDirectionDown {
  static constexpr std::string_view kName = "down", kText = "down";
};

// Says which way up or down applies to the orientation; JdiFrameSettings holds it next to
// JdiTakeOrientation, and neither is derived from the other.
class JdiTakeOrientationCaptureDirection
    : public record::RecordUnion<JdiTakeOrientationCaptureDirection, JdiTakeOrientationCaptureDirectionUp,
                                 JdiTakeOrientationCaptureDirectionDown> {
 public:
  static constexpr std::string_view kName = "JdiTakeOrientationCaptureDirection";
  static constexpr std::string_view kKey = "value";
  VORLANE_WRITTEN_RECORD_UNION(JdiTakeOrientationCaptureDirection)

  static JdiTakeOrientationCaptureDirection up() { return JdiTakeOrientationCaptureDirectionUp{}; }
  static JdiTakeOrientationCaptureDirection down() { return JdiTakeOrientationCaptureDirectionDown{}; }
};

struct JdiHumanOcclusionTypeDisabled {
  static constexpr std::string_view kName = "disabled", kText = "disabled";
};
struct JdiHumanOcclusionTypeDepth {
  static constexpr std::string_view kName = "depth", kText = "depth";
};
struct JdiHumanOcclusionTypeStencil {
  static constexpr std::string_view kName = "stencil", kText = "stencil";
};

// "Disabled" is a choice with its own text, {"value": "disabled"}. That differs from a take whose
// optional humanOcclusionType is empty and so names no choice at all.
class JdiHumanOcclusionType : public record::RecordUnion<JdiHumanOcclusionType, JdiHumanOcclusionTypeDisabled,
                                                         JdiHumanOcclusionTypeDepth, JdiHumanOcclusionTypeStencil> {
 public:
  static constexpr std::string_view kName = "JdiHumanOcclusionType";
  static constexpr std::string_view kKey = "value";
  VORLANE_WRITTEN_RECORD_UNION(JdiHumanOcclusionType)

  static JdiHumanOcclusionType disabled() { return JdiHumanOcclusionTypeDisabled{}; }
  static JdiHumanOcclusionType depth() { return JdiHumanOcclusionTypeDepth{}; }
  static JdiHumanOcclusionType stencil() { return JdiHumanOcclusionTypeStencil{}; }
};

struct JdiTakeExperimentalFeatureHumanGeoNodes {
  static constexpr std::string_view kName = "humanGeoNodes", kText = "human_geo_nodes";
};
struct JdiTakeExperimentalFeatureUnknown {
  // A real alternative with a text of its own, so a list of features can hold it and it is written
  // as {"value": "unknown"}.
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

// A take holds these in an optional vector, so features can be combined; the type itself does not
// stop the same one from appearing twice.
class JdiTakeExperimentalFeature
    : public record::RecordUnion<JdiTakeExperimentalFeature, JdiTakeExperimentalFeatureHumanGeoNodes,
                                 JdiTakeExperimentalFeatureUnknown> {
 public:
  static constexpr std::string_view kName = "JdiTakeExperimentalFeature";
  static constexpr std::string_view kKey = "value";
  VORLANE_WRITTEN_RECORD_UNION(JdiTakeExperimentalFeature)

  static JdiTakeExperimentalFeature humanGeoNodes() { return JdiTakeExperimentalFeatureHumanGeoNodes{}; }
  static JdiTakeExperimentalFeature unknown() { return JdiTakeExperimentalFeatureUnknown{}; }
};

}  // namespace vorlane
