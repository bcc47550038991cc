#pragma once

// The render videos of the storage host: an MP4 and an HLS rendition of a colour test pattern
// (SMPTE bars, 320x180, 3 s), made by ffmpeg at build time. The HLS folder is read with signed
// cookies: its playlists name their parts by relative addresses, which carry no query.

#include <QString>

#include "tools/fake_cloud/cloud_state.h"

namespace vorlane::fake_cloud::render_media {

inline constexpr const char* kVideoKey = "renders/media/video.mp4";
inline constexpr const char* kHlsFolder = "renders/media/hls/";
inline constexpr const char* kHlsMasterKey = "renders/media/hls/master.m3u8";

// Puts the files on the storage host; false (with the reason) when they were not built.
bool store(CloudState& state, QString* error = nullptr);

}  // namespace vorlane::fake_cloud::render_media
