/*
 * Serves an add-on index and the zip archives it points to, both worked out from the seeded index
 * and the files on disk. An archive is packed on first request and kept, so the size and hash in
 * the index describe the very bytes a later download gets. Control requests change just what the
 * index says (its status, its listed versions or a broken body), while archive names and contents
 * keep following the seed.
 */
#include "tools/fake_cloud/addon_service.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <array>
#include <cstdint>

#include "tools/fake_cloud/little_endian.h"

namespace vorlane::fake_cloud {

namespace addon_service {
namespace {

constexpr char kArchivePrefix[] = "/addons/";

// The CRC-32 that zip readers check. The table is built once, on the first call, and each input
// byte then costs one lookup. Empty input gives 0, as the start value and the final xor cancel
// out.
std::uint32_t crc32(const QByteArray& bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char ch : bytes) crc = table[(crc ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// Names the archive file in both the index and the download, so the two must keep using this one
// function to agree.
std::string archiveVersion(const Json& seed) { return seed.value("version", std::string("1.2.0")); }

}  // namespace
}  // namespace addon_service

// Writes each file as a local header followed by its bytes, and collects the matching central
// directory entries on the side, because these must follow all the files. Field order and widths
// are fixed by the zip format. Its counts and name lengths have 16 bits here, its sizes and
// offsets 32.
QByteArray storedZip(const std::map<QString, QByteArray>& files) {
  QByteArray out;
  QByteArray central;
  for (const auto& [name, bytes] : files) {
    const QByteArray n = name.toUtf8();
    const std::uint32_t crc = addon_service::crc32(bytes);
    // Taken before the header is written, as the central entry must point at the header's start.
    // With a first file "a" of 3 bytes, the second file starts at 30 + 1 + 3 = 34.
    const auto offset = static_cast<std::uint32_t>(out.size());
    appendLe32(out, 0x04034b50);
    appendLe16(out, 20);    // version needed
    appendLe16(out, 0);     // flags
    appendLe16(out, 0);     // stored
    appendLe16(out, 0);     // time
    appendLe16(out, 0x21);  // date: 1980-01-01
    appendLe32(out, crc);
    // Compressed and uncompressed size, equal because the bytes are stored as they are.
    appendLe32(out, static_cast<std::uint32_t>(bytes.size()));
    appendLe32(out, static_cast<std::uint32_t>(bytes.size()));
    appendLe16(out, static_cast<std::uint16_t>(n.size()));
    appendLe16(out, 0);
    out.append(n);
    out.append(bytes);

    appendLe32(central, 0x02014b50);
    appendLe16(central, 20);
    appendLe16(central, 20);
    appendLe16(central, 0);
    appendLe16(central, 0);
    appendLe16(central, 0);
    appendLe16(central, 0x21);
    appendLe32(central, crc);
    appendLe32(central, static_cast<std::uint32_t>(bytes.size()));
    appendLe32(central, static_cast<std::uint32_t>(bytes.size()));
    appendLe16(central, static_cast<std::uint16_t>(n.size()));
    appendLe16(central, 0);  // extra
    appendLe16(central, 0);  // comment
    appendLe16(central, 0);  // disk
    appendLe16(central, 0);  // internal attributes
    appendLe32(central, 0);  // external attributes
    appendLe32(central, offset);
    central.append(n);
  }
  // Measured before the directory is appended; the end record needs its start as well as its
  // length.
  const auto centralOffset = static_cast<std::uint32_t>(out.size());
  out.append(central);
  appendLe32(out, 0x06054b50);
  appendLe16(out, 0);
  appendLe16(out, 0);
  // Entries on this disk and entries in total, the same for a single-part archive.
  appendLe16(out, static_cast<std::uint16_t>(files.size()));
  appendLe16(out, static_cast<std::uint16_t>(files.size()));
  appendLe32(out, static_cast<std::uint32_t>(central.size()));
  appendLe32(out, centralOffset);
  appendLe16(out, 0);
  return out;
}

bool AddonService::handles(const QString& path) {
  return path == QLatin1String("/index.json") || path.startsWith(QLatin1String(addon_service::kArchivePrefix));
}

QByteArray AddonService::archive(const std::string& id) {
  // An empty result is kept too, so files added to the folder after the first request are not
  // picked up.
  if (auto it = archives_.find(id); it != archives_.end()) return it->second;
  const QDir dir(QDir(dataDir_).filePath(QStringLiteral("addons/") + QString::fromStdString(id)));
  std::map<QString, QByteArray> files;
  for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
    QFile f(dir.filePath(name));
    // A file that cannot be opened is left out of the archive without an error.
    if (f.open(QIODevice::ReadOnly)) files[name] = f.readAll();
  }
  QByteArray zip = files.empty() ? QByteArray() : storedZip(files);
  archives_[id] = zip;
  return zip;
}

Json AddonService::index() {
  // Works on a copy, so the seeded index keeps its own versions and addresses for the next
  // request.
  Json out = core_.state.addonIndex;
  if (!out.contains("data") || !out["data"].is_array()) return out;
  for (Json& entry : out["data"]) {
    const std::string id = entry.value("id", std::string());
    const QByteArray zip = archive(id);
    // Without files to pack, the entry stays exactly as seeded, a replaced version included.
    if (zip.isEmpty()) continue;
    // The name is made before the listed version is replaced below. With 1.2.0 seeded and 1.3.0
    // listed, the address still ends in "-1.2.0.zip", which is the name handle() compares with.
    const std::string fileName = id + "-" + addon_service::archiveVersion(entry) + ".zip";
    entry["archive_url"] = core_.baseUrl.toStdString() + addon_service::kArchivePrefix + fileName;
    entry["archive_size"] = zip.size();
    entry["archive_hash"] = "sha256:" + QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex().toStdString();
    if (auto it = listedVersions_.find(id); it != listedVersions_.end()) entry["version"] = it->second;
  }
  return out;
}

HttpResponse AddonService::handle(const HttpRequest& request) {
  if (request.method != "GET" && request.method != "HEAD")
    return HttpResponse::json(405, Json{{"detail", "method not allowed"}});
  if (request.path == QLatin1String("/index.json")) {
    // A forced status wins over the malformed body when both are set.
    if (indexStatus_ != 200) return HttpResponse::json(indexStatus_, Json{{"detail", "index unavailable"}});
    if (malformed_) return HttpResponse::bytes(200, "application/json", "{\"data\": [ {\"id\": \"vorlane_link\",");
    return HttpResponse::json(200, index());
  }
  const QString file = request.path.mid(int(strlen(addon_service::kArchivePrefix)));
  for (const Json& entry : core_.state.addonIndex.value("data", Json::array())) {
    const std::string id = entry.value("id", std::string());
    // The requested name is compared whole with each name the seed can give, so the id used for
    // the folder comes from the index and not from the request.
    if (file.toStdString() != id + "-" + addon_service::archiveVersion(entry) + ".zip") continue;
    const QByteArray zip = archive(id);
    if (!zip.isEmpty()) return HttpResponse::bytes(200, "application/zip", zip);
  }
  return HttpResponse::json(404, Json{{"detail", "Not Found"}});
}

std::optional<HttpResponse> AddonService::control(const QString& action, const Json& body) {
  if (action != QLatin1String("addons/index")) return std::nullopt;
  // Reset is applied first, so one request can clear the earlier settings and make new ones.
  if (body.value("reset", false)) {
    listedVersions_.clear();
    indexStatus_ = 200;
    malformed_ = false;
  }
  if (body.contains("status")) indexStatus_ = body["status"].get<int>();
  if (body.contains("malformed")) malformed_ = body["malformed"].get<bool>();
  if (body.contains("version")) {
    const std::string version = body["version"].get<std::string>();
    if (body.contains("id")) {
      listedVersions_[body["id"].get<std::string>()] = version;
    } else {
      for (const char* id : {"vorlane_link", "vorlane_asset_prep"}) listedVersions_[id] = version;
    }
  }
  return HttpResponse::json(200, Json{{"ok", true}});
}

}  // namespace vorlane::fake_cloud
