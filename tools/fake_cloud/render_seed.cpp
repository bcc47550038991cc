/*
 * Backs the render records of renders.json with real media and shapes those records for the APIs.
 * makeMedia has ffmpeg write the files to a temporary folder and reads them into memory;
 * renderSeedMedia keeps that result for the whole process. seedRenders then follows each artifact
 * from its kind to a media file and from its seed address to a storage key, and changes the state
 * only once every artifact has resolved. The peek and artifact functions read the finished
 * records, including the addresses, expiry times and checksums that seedRenders wrote.
 */
#include "tools/fake_cloud/render_seed.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <vector>

#include "tools/fake_cloud/addon_service.h"
#include "tools/fake_cloud/little_endian.h"

namespace vorlane::fake_cloud {

namespace render_seeding {
namespace {

// Used twice in makeMedia: as the number of frames asked of ffmpeg and as the number then
// collected into the zip, so the two agree.
constexpr int kExrFrames = 3;

// The seed file of each artifact kind; playlists bring the segments they name.
const std::map<std::string, QString>& mediaByKind() {
  static const std::map<std::string, QString> kinds = {
      {"ThumbnailRenderArtifactType", "thumbnail.jpg"},
      {"BeautyPassRenderArtifactType", "beauty_pass.jpg"},
      {"BeautyPassOptimizedRenderArtifactType", "beauty_pass_optimized.jpg"},
      {"BeautyPass1KRenderArtifactType", "beauty_pass_1k.jpg"},
      {"BeautyPass512RenderArtifactType", "beauty_pass_512.jpg"},
      {"VideoRenderArtifactType", "video.mp4"},
      {"StabilizedVideoRenderArtifactType", "video.mp4"},
      {"HlsHqRenderArtifactType", "hls_hq/hls_hq.m3u8"},
      {"StabilizedHlsHqRenderArtifactType", "hls_hq/hls_hq.m3u8"},
      {"Hls720pNoAudioRenderArtifactType", "hls_hq/hls_hq.m3u8"},
      {"HlsMasterRenderArtifactType", "hls_hq/hls_hq.m3u8"},
      {"AudioMixdownLinearPCMRenderArtifactType", "audio_mixdown_linear_pcm.wav"},
      {"MultilayerExrFrameRenderArtifactType", "multilayer_exr_frame.exr"},
      {"MultilayerExrFramesZipRenderArtifactType", "multilayer_exr_frames_zip.zip"},
  };
  return kinds;
}

// One second of a 440 Hz tone, 8 kHz mono 16-bit PCM.
QByteArray wav() {
  constexpr std::uint32_t rate = 8000;
  QByteArray samples;
  for (std::uint32_t i = 0; i < rate; ++i) {
    // At 0.3 of full scale the peak is about 9830, well inside 16 bits. The cast to unsigned keeps
    // the bit pattern of negative samples for appendLe16.
    const double v = std::sin(2 * std::numbers::pi * 440.0 * i / rate) * 0.3 * 32767;
    appendLe16(samples, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v))));
  }
  QByteArray out("RIFF");
  // The RIFF size leaves out the first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
  // the data header make 36. With 8000 samples of 2 bytes the field holds 16036 and the file has
  // 16044 bytes.
  appendLe32(out, 36 + static_cast<std::uint32_t>(samples.size()));
  out.append("WAVEfmt ");
  appendLe32(out, 16);
  appendLe16(out, 1);  // PCM
  appendLe16(out, 1);  // mono
  appendLe32(out, rate);
  // Bytes a second (8000 samples of 2 bytes, 16000), then bytes per sample frame, then bits per
  // sample. All three follow from mono 16-bit and must change together with the format.
  appendLe32(out, rate * 2);
  appendLe16(out, 2);
  appendLe16(out, 16);
  out.append("data");
  appendLe32(out, static_cast<std::uint32_t>(samples.size()));
  return out + samples;
}

// Runs ffmpeg inside `dir`, so the output names in `arguments` can be relative. A null `error` is
// allowed and drops the message.
bool runFfmpeg(const QString& dir, const QStringList& arguments, QString* error) {
  const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  if (ffmpeg.isEmpty()) {
    if (error) *error = QStringLiteral("render seed: ffmpeg is not installed");
    return false;
  }
  QProcess process;
  process.setWorkingDirectory(dir);
  // Merged channels put what ffmpeg prints on standard error into readAll, from which the failure
  // message is made.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(ffmpeg, QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + arguments);
  // Waiting also fails when the process could not start, so one condition covers that, a run of
  // over 60 seconds, a crash and a nonzero exit code.
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    if (error) *error = QStringLiteral("render seed: ffmpeg failed: ") + QString::fromUtf8(process.readAll());
    // After a timeout the process is still running and has to be stopped.
    process.kill();
    return false;
  }
  return true;
}

// The temporary folder vanishes when this returns, which is why all files are read into memory
// first. The keys of the result are paths relative to that folder, such as "video.mp4" and
// "hls_hq/hls_hq0.ts".
std::optional<std::map<QString, QByteArray>> makeMedia(QString* error) {
  QTemporaryDir tmp;
  if (!tmp.isValid() || !QDir(tmp.path()).mkpath(QStringLiteral("hls_hq"))) {
    if (error) *error = QStringLiteral("render seed: no temporary folder");
    return std::nullopt;
  }
  // Ten frames a second for three seconds give 30 frames, enough for the single images and the EXR
  // sequence.
  const QStringList pattern{"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=10:duration=3"};
  QStringList images = pattern;
  const std::pair<const char*, const char*> jpgs[] = {{"beauty_pass.jpg", "320:180"},
                                                      {"beauty_pass_optimized.jpg", "256:144"},
                                                      {"beauty_pass_1k.jpg", "192:108"},
                                                      {"beauty_pass_512.jpg", "128:72"},
                                                      {"thumbnail.jpg", "64:36"}};
  // One ffmpeg run writes many outputs: the options before a file name apply to that file alone,
  // so each image repeats its own. "-update 1" lets the image writer use a plain name without a
  // number pattern.
  for (const auto& [name, size] : jpgs)
    images << "-vf" << QStringLiteral("scale=%1").arg(size) << "-frames:v"
           << "1"
           << "-update"
           << "1" << name;
  images << "-vf"
         << "scale=64:36"
         << "-frames:v"
         << "1"
         << "-update"
         << "1"
         << "-c:v"
         << "exr"
         << "-pix_fmt"
         << "gbrpf32le"
         << "multilayer_exr_frame.exr";
  // The pattern numbers files from 1, giving frame_0001.exr to frame_0003.exr, the names that the
  // zip loop below looks for.
  images << "-vf"
         << "scale=64:36"
         << "-frames:v" << QString::number(kExrFrames) << "-c:v"
         << "exr"
         << "-pix_fmt"
         << "gbrpf32le"
         << "frame_%04d.exr";
  // Keyframes every second, so that the playlist's segments each start with one.
  const QStringList h264{"-c:v",    "libx264", "-preset", "ultrafast", "-threads", "1",    "-pix_fmt",
                         "yuv420p", "-g",      "10",      "-c:a",      "aac",      "-b:a", "64k"};
  QStringList videos = QStringList{"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=10:duration=3",
                                   "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3"};
  // The picture comes from the first input and the tone from the second. Both outputs of this run,
  // the MP4 and the HLS stream, repeat the mapping and the codec options because these do not
  // carry over.
  videos << "-map"
         << "0:v"
         << "-map"
         << "1:a" << h264 << "-movflags"
         << "+faststart"
         << "video.mp4";
  videos << "-map"
         << "0:v"
         << "-map"
         << "1:a" << h264 << "-f"
         << "hls"
         << "-hls_time"
         << "1"
         << "-hls_playlist_type"
         << "vod"
         << "-hls_segment_filename"
         << "hls_hq/hls_hq%d.ts"
         << "hls_hq/hls_hq.m3u8";
  // A failed first run skips the second, so `error` keeps the message of the run that failed.
  if (!runFfmpeg(tmp.path(), images, error) || !runFfmpeg(tmp.path(), videos, error)) return std::nullopt;

  std::map<QString, QByteArray> out;
  QDir dir(tmp.path());
  for (const QString& name : dir.entryList(QDir::Files)) {
    QFile f(dir.filePath(name));
    // A file that does not open is left out here; if the zip or an artifact kind needs it, the
    // checks below turn that into a failure.
    if (!f.open(QIODevice::ReadOnly)) continue;
    out[name] = f.readAll();
  }
  QDir hls(dir.filePath(QStringLiteral("hls_hq")));
  for (const QString& name : hls.entryList(QDir::Files)) {
    QFile f(hls.filePath(name));
    if (f.open(QIODevice::ReadOnly)) out[QStringLiteral("hls_hq/") + name] = f.readAll();
  }
  std::map<QString, QByteArray> frames;
  for (int i = 1; i <= kExrFrames; ++i) {
    // Width 4 padded with zeros: 1 becomes frame_0001.exr, as ffmpeg's %04d writes it.
    const QString name = QStringLiteral("frame_%1.exr").arg(i, 4, 10, QLatin1Char('0'));
    if (!out.count(name)) {
      if (error) *error = QStringLiteral("render seed: ffmpeg wrote no ") + name;
      return std::nullopt;
    }
    frames[name] = out[name];
  }
  // The zip and the WAV are not ffmpeg outputs. They have to be added before the last check, which
  // looks for them like the other files.
  out[QStringLiteral("multilayer_exr_frames_zip.zip")] = storedZip(frames);
  out[QStringLiteral("audio_mixdown_linear_pcm.wav")] = wav();
  // Establishes what seedRenders relies on: every name in mediaByKind has non-empty bytes in the
  // map.
  for (const auto& [kind, name] : mediaByKind()) {
    if (!out.count(name) || out[name].isEmpty()) {
      if (error) *error = QStringLiteral("render seed: ffmpeg wrote no ") + name;
      return std::nullopt;
    }
  }
  return out;
}

// The segments a playlist names, one a line, relative to its folder.
QStringList segments(const QByteArray& playlist) {
  QStringList out;
  for (const QByteArray& line : playlist.split('\n')) {
    // Trimming also removes the carriage return of a CRLF line. From "#EXTM3U", "hls_hq0.ts" and
    // an empty line only "hls_hq0.ts" remains.
    const QByteArray t = line.trimmed();
    if (!t.isEmpty() && !t.startsWith('#')) out << QString::fromUtf8(t);
  }
  return out;
}

std::optional<Json> seedList(const QString& dataDir, QString* error) {
  QFile file(QDir(dataDir).filePath(QStringLiteral("renders.json")));
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString());
    return std::nullopt;
  }
  // Parsing without exceptions gives a discarded value for broken JSON, which is no array and so
  // ends in the error below.
  Json list = Json::parse(file.readAll().toStdString(), nullptr, false);
  bool ok = list.is_array();
  // Only the integer id and the artifacts array are checked, as seedRenders needs them; an empty
  // list passes. The other fields that the peeks read are not checked here.
  for (const Json& r : ok ? list : Json::array()) {
    ok = ok && r.is_object() && r.contains("id") && r["id"].is_number_integer() && r.contains("artifacts") &&
         r["artifacts"].is_array();
  }
  if (!ok) {
    if (error) *error = QStringLiteral("%1 is not a JSON list of render records").arg(file.fileName());
    return std::nullopt;
  }
  return list;
}

}  // namespace
}  // namespace render_seeding

std::string renderSeedChecksum(const QByteArray& bytes) {
  // The 16 bytes of the digest themselves are encoded, not their hex text, so the result has 24
  // characters.
  return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toBase64().toStdString();
}

std::optional<std::map<QString, QByteArray>> renderSeedMedia(QString* error) {
  static std::mutex mutex;
  static std::optional<std::map<QString, QByteArray>> made;
  // The lock is held while the media is made, so concurrent first callers wait for one ffmpeg run
  // instead of starting their own. A failure leaves `made` empty and the next call tries again.
  // Callers get a copy.
  const std::lock_guard<std::mutex> lock(mutex);
  if (!made) made = render_seeding::makeMedia(error);
  return made;
}

bool seedRenders(CloudCore& core, const QString& dataDir, const SignUrl& sign, qint64 validSeconds, QString* error) {
  auto list = render_seeding::seedList(dataDir, error);
  if (!list) return false;
  const auto media = renderSeedMedia(error);
  if (!media) return false;
  // Files gather here and records in `list`, both local, until all artifacts are done. The early
  // returns below therefore leave the state as it was.
  std::map<std::string, StoredFile> files;
  const std::string expire = core.isoTime(core.nowMs() + validSeconds * 1000);
  for (Json& render : *list) {
    for (Json& artifact : render["artifacts"]) {
      const std::string kind = artifact.value("artifact_type", Json::object()).value("type_key", std::string());
      const auto found = render_seeding::mediaByKind().find(kind);
      const std::string url = artifact.value("download_url", std::string());
      // The seed address's path is the storage key: "https://cdn.vorlane.example/renders/9101/video.mp4".
      const QString key = QUrl(QString::fromStdString(url)).path().mid(1);
      if (found == render_seeding::mediaByKind().end() || !key.startsWith(QStringLiteral("renders/"))) {
        if (error)
          *error = QStringLiteral("renders.json: render %1 has an artifact the seed cannot back: %2 at %3")
                       .arg(render["id"].get<qint64>())
                       .arg(QString::fromStdString(kind), QString::fromStdString(url));
        return false;
      }
      // at() finds the name because makeMedia succeeds only when every file of mediaByKind is
      // present.
      const QByteArray& bytes = media->at(found->second);
      files[key.toStdString()] = {bytes, key.section('/', -1)};
      if (found->second.endsWith(QStringLiteral(".m3u8"))) {
        // Segments go beside their playlist, since it names them relative to itself:
        // "renders/9101/hls_hq/hls_hq.m3u8" brings "renders/9101/hls_hq/hls_hq0.ts". Playlists
        // sharing a folder store the same segments again under the same keys, with the same bytes.
        const QString folder = key.section('/', 0, -2);
        for (const QString& segment : render_seeding::segments(bytes)) {
          const auto it = media->find(QStringLiteral("hls_hq/") + segment);
          if (it == media->end()) continue;
          files[(folder + '/' + segment).toStdString()] = {it->second, segment};
        }
      }
      artifact["checksum"] = renderSeedChecksum(bytes);
      // The signed address replaces the seed address, which must have been read for the key
      // before. Signature and expiry use the same `validSeconds`.
      artifact["download_url"] = sign(key.toStdString(), validSeconds);
      artifact["download_expire"] = expire;
    }
  }
  // Stored files are merged: an equal key is overwritten and other files stay. The render records,
  // in contrast, are replaced as a whole.
  for (auto& [key, file] : files) core.state.files[key] = std::move(file);
  core.state.renders = list->get<std::vector<Json>>();
  return true;
}

namespace render_seeding {
namespace {

// The first thumbnail wins. The pointer leads into `render` and holds only while that record stays
// unchanged.
const Json* thumbnailOf(const Json& render) {
  if (!render.contains("artifacts") || !render["artifacts"].is_array()) return nullptr;
  for (const Json& a : render["artifacts"]) {
    if (a.value("artifact_type", Json::object()).value("type_key", std::string()) == "ThumbnailRenderArtifactType")
      return &a;
  }
  return nullptr;
}

// The fields common to both peeks; the caller passes the status because its shape differs between
// them. Fields read with [] must exist, as a const lookup neither checks nor inserts, while those
// read with value() may be absent and then become null or "unknown".
Json peekOf(const Json& render, Json status) {
  const Json* thumbnail = thumbnailOf(render);
  return Json{{"id", render["id"]},
              {"uid", render["uid"]},
              {"created_at", render["created_at"]},
              {"updated_at", render["updated_at"]},
              {"thumbnail_download_url", thumbnail ? (*thumbnail)["download_url"] : Json()},
              {"thumbnail_download_expire", thumbnail ? (*thumbnail)["download_expire"] : Json()},
              {"aspect_ratio_as_fraction", render["aspect_ratio_as_fraction"]},
              {"render_type_key", render["render_type"].value("render_type_key", std::string("unknown"))},
              {"render_duration_seconds", render.value("render_duration_seconds", Json())},
              {"status", std::move(status)},
              {"owner_id", render.value("owner_id", Json())}};
}

}  // namespace
}  // namespace render_seeding

Json renderSeedGqlPeek(const Json& render) {
  const Json& status = render["status"];
  Json gqlStatus{{"__typename", status.value("status_type", std::string("DefaultRenderStatus"))},
                 {"message", status.value("message", Json())}};
  // Copied only when present, so a status without an error gets no "error" member rather than a
  // null one.
  for (const char* key : {"rendered_frames", "total_frames", "error", "stack_trace"}) {
    if (status.contains(key)) gqlStatus[key] = status[key];
  }
  Json peek{{"__typename", "RenderPeek"}};
  peek.update(render_seeding::peekOf(render, std::move(gqlStatus)));
  return peek;
}

Json renderSeedPeekJson(const Json& render) {
  // Here the status goes in as the record holds it, without the "__typename" form of the GraphQL
  // peek.
  Json peek = render_seeding::peekOf(render, render["status"]);
  peek.erase("thumbnail_download_expire");
  return peek;
}

// Expects every artifact to carry the address, expiry and checksum that seedRenders writes. A
// record without an artifacts member gives an empty list.
Json renderSeedGqlArtifacts(const Json& render) {
  Json out = Json::array();
  for (const Json& a : render.value("artifacts", Json::array())) {
    out.push_back(Json{
        {"__typename", "RenderArtifact"},
        {"artifact_type", {{"__typename", a["artifact_type"].value("type_key", std::string())}, {"message", nullptr}}},
        {"download_url", a["download_url"]},
        {"download_expire", a["download_expire"]},
        {"checksum", a["checksum"]}});
  }
  return out;
}

const Json* seededRender(const CloudState& state, qint64 id) { return recordById(state.renders, id); }

Json* seededRender(CloudState& state, qint64 id) { return recordById(state.renders, id); }

}  // namespace vorlane::fake_cloud
