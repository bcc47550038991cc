#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "tools/fake_cloud/cloud_state.h"

namespace vorlane::fake_cloud {

// The seeded renders: the wire records of data/renders.json, each artifact backed by a real file
// in the storage service. They render the seeded takes (take_seed.h) of scene version 3101: 9101
// (finished video), 9103 (rendering), 9105 (thumbnail) and 9106 (waiting for VOD packaging) the
// video take 7002; 9102 (finished still) and 9104 (failed) the still take 7001.
//
// Files by artifact kind: JPG frames of a colour test pattern, a one-frame EXR and a zip of three
// EXR frames, a PCM WAV tone, an H.264 MP4 and an HLS playlist with its MPEG-TS segments beside it
// in one folder (its segments are fetched with cookies). ffmpeg makes the media once a process.
using SignUrl = std::function<std::string(const std::string& key, qint64 validSeconds)>;

// How long the addresses that FakeCloud's start signs stay valid.
inline constexpr qint64 kRenderSeedValidSeconds = 3600;

// Reads `dataDir`/renders.json, stores the file of every artifact under the key its seed address
// names ("renders/9101/video.mp4"), and writes the file's checksum, a signed address valid for
// `validSeconds` and its expiry into the record. The records replace core.state.renders. On
// failure says why and changes nothing.
bool seedRenders(CloudCore& core, const QString& dataDir, const SignUrl& sign, qint64 validSeconds, QString* error);

// The seeded render `id`, or null.
const Json* seededRender(const CloudState& state, qint64 id);
Json* seededRender(CloudState& state, qint64 id);

// A render's summary as the GraphQL API answers it in render feeds and render jobs (fragment
// RenderPeek, with "__typename" on it and its status), and as job records carry it in JSON.
Json renderSeedGqlPeek(const Json& render);
Json renderSeedPeekJson(const Json& render);
// A render's artifacts as the BatchExportTake query answers them.
Json renderSeedGqlArtifacts(const Json& render);

// The media files the seed uses, by file name ("video.mp4", "hls_hq/hls_hq0.ts", "frame_0001.exr"),
// for tests that need a real file of a kind; nullopt (and `error`) when ffmpeg could not make them.
std::optional<std::map<QString, QByteArray>> renderSeedMedia(QString* error);

// "1B2M2Y8AsgTpgAmY7PhCfg==": Base64 of the MD5 of `bytes`, the service's file checksum.
std::string renderSeedChecksum(const QByteArray& bytes);

}  // namespace vorlane::fake_cloud
