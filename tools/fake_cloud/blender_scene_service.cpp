/*
 * Builds Blender scene versions from generated or supplied tars and injects failures into file
 * downloads. For versions, control() leads to addVersion(), where readyStatus() turns a list of
 * tars into a source and a chain of deltas, and storeFile() puts their bytes into the shared core
 * state and returns signed addresses. Faults take a separate path: control() queues them,
 * takeFault() uses up the first match for a path, and serveFaulted() sends the damaged answer.
 * Versions, composables and files live in core_.state, while the fault queue belongs to the
 * service.
 */
#include "tools/fake_cloud/blender_scene_service.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

#include "app/hdiff/hdiffz.h"

namespace vorlane::fake_cloud {

namespace blender_scenes {
namespace {

constexpr qint64 kComposableId = 390;
constexpr qint64 kSignedValidSeconds = 24 * 3600;

std::string md5Of(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toBase64().toStdString();
}

// Writes width - 1 octal digits with leading zeros and a closing NUL: 0644 at width 8 becomes
// 0000644 and NUL. The value must be non-negative and fit those digits, because rightJustified()
// does not shorten a longer number and the copy would run into the next field.
void tarOctal(char* field, int width, qint64 value) {
  const QByteArray digits = QByteArray::number(value, 8).rightJustified(width - 1, '0');
  std::copy(digits.begin(), digits.end(), field);
  field[width - 1] = '\0';
}

// Each filler byte depends on its position and the seed alone, so equal arguments give equal
// files. After the 12-byte Blender magic with seed 1, the first filler byte is (12 * 31 + 7) &
// 0xff = 123. A size below the magic's length returns the magic uncut.
QByteArray fileBytes(const char* magic, int size, int seed) {
  QByteArray bytes(magic);
  while (bytes.size() < size) bytes.append(char((bytes.size() * 31 + seed * 7) & 0xff));
  return bytes;
}

// The body of a scene file: a Blender header and a stable pattern, so deltas stay small.
QByteArray sceneBlend(int seed, int size) { return fileBytes("BLENDER-v400", size, seed); }

}  // namespace
}  // namespace blender_scenes

QByteArray blenderSceneTar(const std::vector<std::pair<std::string, QByteArray>>& files) {
  using blender_scenes::tarOctal;
  QByteArray out;
  for (const auto& [name, bytes] : files) {
    // The name field has 100 bytes; a limit of 99 leaves a zero from the header's initialisation
    // as terminator.
    if (name.size() > 99) throw std::invalid_argument("tar name too long: " + name);
    char header[512] = {};
    std::copy(name.begin(), name.end(), header);
    tarOctal(header + 100, 8, 0644);
    tarOctal(header + 108, 8, 0);
    tarOctal(header + 116, 8, 0);
    tarOctal(header + 124, 12, bytes.size());
    // A fixed modification time makes the archive depend on names and contents alone, so unchanged
    // files add no differences to a delta.
    tarOctal(header + 136, 12, 1767225600);
    header[156] = '0';
    std::copy_n("ustar", 6, header + 257);
    header[263] = '0';
    header[264] = '0';
    // The tar checksum is taken with its own field read as eight spaces, so this fill must come
    // after the other fields are set and before the sum.
    std::fill(header + 148, header + 156, ' ');
    unsigned sum = 0;
    for (const char c : header) sum += static_cast<unsigned char>(c);
    // Six digits and a NUL, then the space at 155, fill the eight-byte field. Six digits suffice:
    // 512 bytes of 255 sum to 130560, or 377000 in octal.
    tarOctal(header + 148, 7, sum);
    header[155] = ' ';
    out.append(header, 512);
    out.append(bytes);
    // The outer modulo turns a full block of padding into none: a 26-byte file gets 486 zeros, a
    // 64 KiB scene gets none.
    out.append(QByteArray((512 - bytes.size() % 512) % 512, '\0'));
  }
  // Two zero blocks mark the end of a tar archive.
  out.append(QByteArray(1024, '\0'));
  return out;
}

// Runs hdiffz on files in a temporary folder, since it is called with paths. The folder is removed
// when dir goes out of scope, on a throw too, so the result is read into memory before returning.
QByteArray blenderSceneDelta(const QByteArray& from, const QByteArray& to) {
  QTemporaryDir dir;
  if (!dir.isValid()) throw std::runtime_error("no temporary folder for a delta");
  const QString oldPath = dir.filePath(QStringLiteral("old"));
  const QString newPath = dir.filePath(QStringLiteral("new"));
  const QString outPath = dir.filePath(QStringLiteral("delta"));
  for (const auto& [path, bytes] : {std::pair{newPath, to}, std::pair{oldPath, from}}) {
    // f closes at the end of each pass, which flushes its bytes before hdiffz opens the path.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
      throw std::runtime_error("cannot write delta input");
  }
  // An empty path stands for empty old content, which makes the first state a delta from nothing.
  // The three arrays are named locals because argv holds bare pointers into them until hdiffz
  // returns.
  const QByteArray oldArg = from.isEmpty() ? QByteArray() : oldPath.toUtf8();
  const QByteArray newArg = newPath.toUtf8();
  const QByteArray outArg = outPath.toUtf8();
  const char* argv[] = {"", "-f", "-c-zstd", oldArg.constData(), newArg.constData(), outArg.constData()};
  if (hdiff::hdiffz(6, argv) != 0) throw std::runtime_error("the delta could not be made");
  QFile delta(outPath);
  if (!delta.open(QIODevice::ReadOnly)) throw std::runtime_error("no delta written");
  return delta.readAll();
}

// A key already in use has its file replaced. The address is signed for the same period that the
// callers announce as the expiry.
std::string BlenderSceneService::storeFile(const std::string& key, const QByteArray& bytes, const QString& fileName) {
  core_.state.files[key] = {bytes, fileName};
  return sign_(key, blender_scenes::kSignedValidSeconds);
}

// The states are rebuilt in order: the source yields tars[0], then delta i turns tars[i - 1] into
// tars[i]. Three tars give a source, delta-1 and delta-2; a single tar gives an empty blend_deltas
// array.
Json BlenderSceneService::readyStatus(qint64 versionId, const std::vector<QByteArray>& tars) {
  if (tars.empty()) throw std::invalid_argument("a version needs the tar of its first state");
  const std::string prefix = "blender/" + std::to_string(versionId) + "/";
  const std::string expire = core_.isoTime(core_.nowMs() + blender_scenes::kSignedValidSeconds * 1000);
  Json status = Json::object();
  const QByteArray source = blenderSceneDelta({}, tars.front());
  // This checksum and those of the deltas cover the delta files as downloaded, while
  // blend_final_checksum covers the last tar itself.
  status["blend_src_checksum"] = blender_scenes::md5Of(source);
  status["blend_src_download_url"] = storeFile(prefix + "src.tar_zst", source, QStringLiteral("src.tar_zst"));
  status["blend_src_download_expire"] = expire;
  Json deltas = Json::array();
  for (std::size_t i = 1; i < tars.size(); ++i) {
    const QByteArray delta = blenderSceneDelta(tars[i - 1], tars[i]);
    const std::string name = "delta-" + std::to_string(i) + ".tar_delta";
    deltas.push_back(Json{{"delta_checksum", blender_scenes::md5Of(delta)},
                          {"delta_download_url", storeFile(prefix + name, delta, QString::fromStdString(name))},
                          {"delta_download_expire", expire}});
  }
  status["blend_deltas"] = deltas;
  status["blend_final_checksum"] = blender_scenes::md5Of(tars.back());
  status["scene_performance_stats"] = {{"ram_usage_MiB", 512}, {"vram_usage_MiB", 256}, {"total_render_time_s", 4.5}};
  status["status_type"] = "ReadyBlendSceneStatus";
  return status;
}

// The remainder picks the scene's pattern, so the same id gives the same scene, and ids 5 and 102
// share one.
Json BlenderSceneService::builtStatus(qint64 versionId) {
  const QByteArray readme = "Built from a cloud scene.\n";
  return readyStatus(versionId,
                     {blenderSceneTar({{"scene.blend", blender_scenes::sceneBlend(int(versionId % 97), 64 * 1024)},
                                       {"README.txt", readme}})});
}

// The status is built before the record is appended, so a throw from readyStatus() leaves the
// version list unchanged. Afterwards the composable with the given id is pointed at the new
// version; if there is none, the version is still kept.
Json BlenderSceneService::addVersion(qint64 composableId, const std::vector<QByteArray>& tars, bool withHdr,
                                     bool withMesh, std::optional<qint64> id) {
  qint64 newId = 0;
  // The next id is one above the largest held, or 1 for an empty list. A given id takes
  // precedence, and keeping it unique is up to the caller.
  for (const Json& v : core_.state.composableVersions) newId = std::max(newId, v["id"].get<qint64>());
  newId = id.value_or(newId + 1);
  const std::string expire = core_.isoTime(core_.nowMs() + blender_scenes::kSignedValidSeconds * 1000);
  Json status = readyStatus(newId, tars);

  Json sceneType = Json::object();
  if (withMesh) {
    // The mesh, like the HDR below, is made from constants and kept under a fixed key, so later
    // versions rewrite the same bytes and earlier addresses still lead to the same content.
    const QByteArray mesh = blender_scenes::fileBytes("glTF\x02", 4096, 3);
    sceneType["environment_scan"] = {
        {"uid", "es_workshop"},
        {"created_at", "2025-12-01T09:00:00.000Z"},
        {"mesh_checksum", blender_scenes::md5Of(mesh)},
        {"mesh_download_url", storeFile("blender/workshop-mesh.glb", mesh, QStringLiteral("mesh.glb"))},
        {"mesh_download_expire", expire}};
  }
  sceneType["blend_scene_status"] = std::move(status);
  sceneType["proxy_status"] = {{"status_type", "GeneratingVariantsProxyStatus"}};
  sceneType["scene_type_key"] = "BlenderComposableSceneType";

  Json version = Json::object();
  version["id"] = newId;
  version["uid"] = "cv_" + std::to_string(newId);
  version["name"] = "Blend Original";
  version["content_version"] = static_cast<qint64>(tars.size());
  version["status"] = {{"status_type", "DefaultComposableVersionStatus"}};
  version["created_at"] = core_.isoNow();
  version["updated_at"] = core_.isoNow();
  if (withHdr) {
    const QByteArray hdr = blender_scenes::fileBytes("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8 +X 8\n", 2048, 5);
    version["ar_sky"] = {
        {"uid", "sky_workshop"},
        {"status", {{"__typename", "defaultStatus"}}},
        {"artifacts",
         Json::array({Json{{"artifact_type", "hdr_asset"},
                           {"created_at", "2025-12-01T09:05:00.000Z"},
                           {"download_url", storeFile("blender/workshop-sky.hdr", hdr, QStringLiteral("sky.hdr"))},
                           {"download_expire", expire},
                           {"checksum", blender_scenes::md5Of(hdr)}}})},
        {"ar_sky_capture_config",
         {{"device_exposure_config", {{"duration", 0.008}, {"iso", 100}}},
          {"initial_forward_vector", {0.0, 0.0, -1.0}},
          {"initial_position_vector", {0.0, 1.6, 0.0}}}}};
  }
  version["composable_type"] = {{"scene_type", std::move(sceneType)}, {"composable_type_key", "SceneComposableType"}};
  version["composable_id"] = composableId;
  version["builder_version"] = "3.4.1";
  version["owner"] = {{"id", 1001},
                      {"uid", "cr_ada_lumen"},
                      {"name", "Ada Lumen"},
                      {"username", "ada"},
                      {"profile_picture_download_url", nullptr},
                      {"profile_picture_download_expire", nullptr}};
  version["updated_from"] = "DesktopAppPlatformType";
  core_.state.composableVersions.push_back(version);

  for (Json& c : core_.state.composables) {
    // A missing id reads as null here, and the number test keeps get() from throwing on it.
    if (c["id"].is_number() && c["id"].get<qint64>() == composableId) {
      c["current_composable_version_id"] = newId;
      c["updated_at"] = core_.isoNow();
    }
  }
  return version;
}

// Does nothing once the Blender composable has a version, so repeated calls add no duplicates. A
// version added earlier through blender-versions/add counts too, and the seeded pair is then not
// created.
void BlenderSceneService::seed() {
  for (const Json& v : core_.state.composableVersions) {
    if (v["composable_id"] == Json(blender_scenes::kComposableId)) return;
  }
  if (!core_.state.composables.empty()) {
    // Copying an existing composable supplies the fields not overwritten here. The addVersion()
    // calls below set its current version, so 3902, added last, ends up current.
    Json composable = core_.state.composables.front();
    composable["id"] = blender_scenes::kComposableId;
    composable["uid"] = "c_blender_workshop";
    composable["name"] = "Blender Workshop";
    composable["description"] = "A Blender scene built on this fake.";
    composable["updating_composable_version_id"] = nullptr;
    composable["reprocessing_composable_version_id"] = nullptr;
    composable["previous_composable_version_id"] = nullptr;
    core_.state.composables.push_back(composable);
  }
  const QByteArray readme = "A workshop scene.\n";
  const QByteArray first =
      blenderSceneTar({{"scene.blend", blender_scenes::sceneBlend(1, 64 * 1024)}, {"textures/wood.txt", readme}});
  addVersion(blender_scenes::kComposableId, {first}, true, true, 3901);
  QByteArray edited = blender_scenes::sceneBlend(1, 64 * 1024);
  // The replacement is as long as the eight bytes it covers, so the scene stays at 64 KiB. The
  // third state grows instead, by 8 KiB of scene and a longer text file.
  edited.replace(4096, 8, "EDITED-1");
  const QByteArray second = blenderSceneTar({{"scene.blend", edited}, {"textures/wood.txt", readme}});
  QByteArray again = edited;
  again.append(blender_scenes::sceneBlend(2, 8 * 1024));
  const QByteArray third = blenderSceneTar({{"scene.blend", again}, {"textures/wood.txt", readme + "Oiled.\n"}});
  addVersion(blender_scenes::kComposableId, {first, second, third}, true, true, 3902);
}

// An empty optional means the action is not one handled here, while a known action with missing
// input gets a 400.
std::optional<HttpResponse> BlenderSceneService::control(const QString& action, const Json& body) {
  if (action == QLatin1String("blender-versions/seed")) {
    seed();
    Json versions = Json::array();
    for (const Json& v : core_.state.composableVersions) {
      if (v["composable_id"] == Json(blender_scenes::kComposableId)) versions.push_back(v);
    }
    return HttpResponse::json(200, Json{{"ok", true}, {"composable_versions", versions}});
  }
  if (action == QLatin1String("blender-versions/add")) {
    QByteArray tar;
    // tar_base64 wins when both are given. The single tar makes a version with a source and no
    // deltas.
    if (body.contains("tar_base64")) {
      tar = QByteArray::fromBase64(QByteArray::fromStdString(body["tar_base64"].get<std::string>()));
    } else if (body.contains("tar_path")) {
      QFile f(QString::fromStdString(body["tar_path"].get<std::string>()));
      if (!f.open(QIODevice::ReadOnly)) return HttpResponse::json(400, Json{{"error", "cannot read tar_path"}});
      tar = f.readAll();
    } else {
      return HttpResponse::json(400, Json{{"error", "give tar_base64 or tar_path"}});
    }
    const Json version = addVersion(body.value("composable_id", blender_scenes::kComposableId), {tar},
                                    body.value("hdr", true), body.value("mesh", true));
    return HttpResponse::json(200, Json{{"ok", true}, {"composable_version", version}});
  }
  if (action == QLatin1String("downloads/faults")) {
    DownloadFault fault;
    fault.keyPart = body.value("key", std::string());
    fault.remaining = body.value("count", 1);
    // The order of these tests decides when a body names several kinds: corrupt: true together
    // with cut_after corrupts. A false corrupt or no_length falls through to the next test.
    if (body.value("corrupt", false)) {
      fault.kind = DownloadFault::Kind::Corrupt;
    } else if (body.contains("cut_after")) {
      fault.kind = DownloadFault::Kind::Cut;
      fault.cutAfter = body["cut_after"].get<qint64>();
    } else if (body.contains("slow")) {
      fault.kind = DownloadFault::Kind::Slow;
      // A chunk of zero bytes would never advance the offset in trickle(), hence the minimum of 1.
      fault.chunkBytes = std::max(1, body["slow"].value("chunk_bytes", 1024));
      fault.intervalMs = std::max(1, body["slow"].value("interval_ms", 50));
    } else if (body.value("no_length", false)) {
      fault.kind = DownloadFault::Kind::NoLength;
    } else if (body.contains("status")) {
      fault.kind = DownloadFault::Kind::Status;
      fault.status = body["status"].get<int>();
    } else {
      return HttpResponse::json(400, Json{{"error", "give corrupt, cut_after, slow, no_length or status"}});
    }
    faults_.push_back(fault);
    return HttpResponse::json(200, Json{{"ok", true}});
  }
  if (action == QLatin1String("downloads/faults/clear")) {
    faults_.clear();
    return HttpResponse::json(200, Json{{"ok", true}});
  }
  return std::nullopt;
}

// Faults are tried in the order they were added, and an empty keyPart matches whatever the path
// is. With two matching faults of counts 2 and 1, the first takes two downloads and the second
// takes the third.
std::optional<DownloadFault> BlenderSceneService::takeFault(const QString& path) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (!path.contains(QString::fromStdString(it->keyPart))) continue;
    // Copied first, because erase() destroys the queued entry when its count runs out.
    const DownloadFault fault = *it;
    if (--it->remaining <= 0) faults_.erase(it);
    return fault;
  }
  return std::nullopt;
}

namespace blender_scenes {
namespace {

// Each chunk is a slice of the one shared body: a large body costs a copy per chunk, not per rest.
void trickle(QPointer<HttpExchange> exchange, QByteArray body, qsizetype offset, int chunkBytes, int intervalMs) {
  // The exchange can be destroyed between two chunks; the guarded pointer is then null and the
  // chain stops.
  if (!exchange) return;
  // The offset may pass the end: 2500 bytes in chunks of 1024 go out at 0, 1024 and 2048, and the
  // call with 3072 ends the stream.
  if (offset >= body.size()) return exchange->endStream();
  exchange->writeStream(
      QByteArray::fromRawData(body.constData() + offset, std::min<qsizetype>(chunkBytes, body.size() - offset)));
  // With the exchange as the timer's context, its destruction cancels the pending call. The
  // captured body shares the bytes and keeps them alive for the next chunk.
  QTimer::singleShot(intervalMs, exchange, [exchange, body, next = offset + chunkBytes, chunkBytes, intervalMs] {
    trickle(exchange, body, next, chunkBytes, intervalMs);
  });
}

}  // namespace
}  // namespace blender_scenes

void BlenderSceneService::serveFaulted(HttpExchange* exchange, const DownloadFault& fault, const HttpResponse& full) {
  // An answer that is already an error goes out unchanged, so a fault never hides it.
  if (full.status != 200) return exchange->respond(full);
  if (fault.kind == DownloadFault::Kind::Status) {
    return exchange->respond(HttpResponse::json(fault.status, Json{{"error", "injected download failure"}}));
  }
  const QList<QPair<QByteArray, QByteArray>> head = {{"Content-Type", "application/octet-stream"},
                                                     {"Content-Length", QByteArray::number(full.body.size())}};
  switch (fault.kind) {
    case DownloadFault::Kind::Corrupt: {
      HttpResponse bad = full;
      // XOR with a non-zero mask changes each byte it touches, at 0, 97, 194 and so on. The length
      // stays the same, so a checksum reveals the damage and a size check does not.
      for (qsizetype i = 0; i < bad.body.size(); i += 97) bad.body[i] = char(bad.body[i] ^ 0x5a);
      return exchange->respond(bad);
    }
    case DownloadFault::Kind::Cut:
      // Short of its announced length, then a clean close, which the client meets only after
      // reading the bytes before it.
      exchange->beginStream(full.status, head);
      exchange->writeStream(full.body.left(fault.cutAfter));
      return exchange->endStream();
    case DownloadFault::Kind::Slow:
      exchange->beginStream(full.status, head);
      return blender_scenes::trickle(QPointer<HttpExchange>(exchange), full.body, 0, fault.chunkBytes,
                                     fault.intervalMs);
    case DownloadFault::Kind::NoLength:
      // No Content-Length is announced here, so the client cannot tell the size in advance.
      exchange->beginStream(full.status, {{"Content-Type", "application/octet-stream"}}, true);
      return blender_scenes::trickle(QPointer<HttpExchange>(exchange), full.body, 0, 64 * 1024, 1);
    case DownloadFault::Kind::Status:
      return;
  }
}

}  // namespace vorlane::fake_cloud
