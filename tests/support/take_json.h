/*
 * Builds JSON take records in two layers: one function fills in the fields that a still and a
 * video share, and two others make the take_type object that tells them apart. The short functions
 * at the end join the layers, so a test passes just an id. Each call builds a new value and no
 * state is kept, so one test's edits cannot reach another's record.
 */
#pragma once

// Takes as the service sends them, in its key order: a still and a video take with every file, for
// tests that need a whole take record. Callers edit the copy they get.

#include <cstdint>
#include <string>

#include "app/utils/json.h"

namespace vorlane::fakes {

// Only id, uid, take_type and status depend on the arguments. Two takes with different ids still
// share composable 40, version 41, the scene name and both timestamps, so a test that sorts or
// groups by those must set them itself.
inline Json takeJsonWith(std::int64_t id, Json takeType, Json status = Json{{"status_type", "DefaultTakeStatus"}}) {
  // The uid follows from the id: 7 gives "tk_7". Equal ids therefore give equal uids.
  const std::string n = std::to_string(id);
  return Json{{"id", id},
              {"uid", "tk_" + n},
              {"content_version", 2},
              {"sequence_number", 1},
              {"name", nullptr},
              {"take_type", std::move(takeType)},
              {"status", std::move(status)},
              {"created_at", "2024-05-01T10:00:00.000Z"},
              {"updated_at", "2024-05-01T10:00:01.000Z"},
              {"frame_settings", Json{{"orientation", "portrait"},
                                      {"backplate_resolution", Json{{"x", 1080}, {"y", 1920}}},
                                      {"animation_time_offset", 0.0},
                                      {"orientation_capture_direction", "up"},
                                      {"aspect_ratio", Json{{"x", 9}, {"y", 16}}},
                                      {"frame_rate", 30}}},
              {"composable_id", 40},
              {"composable_version_id", 41},
              {"take_config", Json{{"auto_render", false}, {"experimental_features", nullptr}}},
              {"thumbnail_render_id", nullptr},
              {"default_render_id", nullptr},
              {"default_render_flow_consumed", 0.0},
              {"render_count", 0},
              {"artifacts", Json::array()},
              {"scene_name", "Kitchen"}};
}

// Checksums are Base64 MD5 texts (16 bytes); the addresses are signed like the storage host's.
inline Json stillTakeTypeJson() {
  // One query serves all four addresses, so they differ by path alone. The expiry is written
  // separately in the query and in the download_expire fields; changing one leaves the other as it
  // was.
  const std::string q = "?Expires=1900000000&Signature=sig&Key-Pair-Id=K";
  // The depth entries put the address before the checksum, unlike the backplate. That is the order
  // to keep, not something to tidy.
  return Json{{"frame_data_checksum", "AAECAwQFBgcICQoLDA0ODw=="},
              {"frame_data_download_url", "https://cdn.example/frame.json" + q},
              {"frame_data_download_expire", "2030-01-01T00:00:00.000Z"},
              {"still_ar_backplate_checksum", "EBESExQVFhcYGRobHB0eHw=="},
              {"still_ar_backplate_download_url", "https://cdn.example/backplate.png" + q},
              {"still_ar_backplate_download_expire", "2030-01-01T00:00:00.000Z"},
              {"still_ar_depth_download_url", "https://cdn.example/depth.exr" + q},
              {"still_ar_depth_checksum", "ICEiIyQlJicoKSorLC0uLw=="},
              {"still_ar_depth_download_expire", "2030-01-01T00:00:00.000Z"},
              {"still_ar_human_depth_download_url", "https://cdn.example/human_depth.exr" + q},
              {"still_ar_human_depth_checksum", "MDEyMzQ1Njc4OTo7PD0+Pw=="},
              {"still_ar_human_depth_download_expire", "2030-01-01T00:00:00.000Z"},
              {"human_occlusion", "PreferHumanDepthOcclusion"},
              {"take_type_key", "StillARTakeType"}};
}

// The take_type_key names the variant and must fit the still_ar_ or video_ar_ prefix of the other
// keys. Human depth files are present here although human_occlusion is None.
inline Json videoTakeTypeJson() {
  const std::string q = "?Expires=1900000000&Signature=sig&Key-Pair-Id=K";
  // With the shared frame_rate of 30, 90 frames make a take of 3 seconds. The frame.json address
  // equals the still's while the checksum differs, so a store keyed by address alone would mix the
  // two.
  return Json{{"frame_count", 90},
              {"record_format", "H264"},
              {"frame_data_checksum", "QEFCQ0RFRkdISUpLTE1OTw=="},
              {"frame_data_download_url", "https://cdn.example/frame.json" + q},
              {"frame_data_download_expire", "2030-01-01T00:00:00.000Z"},
              {"video_ar_backplate_checksum", "UFFSU1RVVldYWVpbXF1eXw=="},
              {"video_ar_backplate_download_url", "https://cdn.example/backplate.mp4" + q},
              {"video_ar_backplate_download_expire", "2030-01-01T00:00:00.000Z"},
              {"video_ar_audio_checksum", "YGFiY2RlZmdoaWprbG1ubw=="},
              {"video_ar_audio_download_url", "https://cdn.example/audio.wav" + q},
              {"video_ar_audio_download_expire", "2030-01-01T00:00:00.000Z"},
              {"video_ar_depth_checksum", "cHFyc3R1dnd4eXp7fH1+fw=="},
              {"video_ar_depth_download_url", "https://cdn.example/depth.zip" + q},
              {"video_ar_depth_download_expire", "2030-01-01T00:00:00.000Z"},
              {"video_ar_human_depth_checksum", "gIGCg4SFhoeIiYqLjI2Ojw=="},
              {"video_ar_human_depth_download_url", "https://cdn.example/human_depth.zip" + q},
              {"video_ar_human_depth_download_expire", "2030-01-01T00:00:00.000Z"},
              {"human_occlusion", "None"},
              {"take_type_key", "VideoARTakeType"}};
}

inline Json stillTakeJson(std::int64_t id) { return takeJsonWith(id, stillTakeTypeJson()); }
inline Json videoTakeJson(std::int64_t id) { return takeJsonWith(id, videoTakeTypeJson()); }

}  // namespace vorlane::fakes
