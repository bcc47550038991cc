/*
 * Copies the bundled blend file to disk under the name of its checksum and publishes the path.
 * build() returns the unpacking state and schedules setupAddonBundles(), which awaits
 * extractBlenderFile() and then sets the unpacked state. The small checksum asset is read first,
 * so the blend file itself is loaded only when no copy under that name exists.
 */
#include "app/state/asset_unpacker/asset_unpacker_controller.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

#include "app/state/directories/directory_providers.h"
#include "app/state/platform/asset_bundle_provider.h"
#include "app/storage/file_into_place.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace asset_unpacker {
namespace {

Logger& log() { return Logger::get("asset_unpacker_controller"); }

// Lets a checksum file that ends in a line break pass isLowerHex(): "ab12\n" becomes "ab12". Blank
// text becomes empty, which isLowerHex() refuses.
std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

// The checksum names a file: lowercase hex only, so it can name nothing else.
bool isLowerHex(const std::string& s) {
  // The test for empty is needed because all_of is true for an empty string.
  return !s.empty() && s.size() <= 128 &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace
}  // namespace asset_unpacker

AssetUnpackerState AssetUnpackerController::build() {
  // From the loop, so that the holder is published before its first change.
  later("asset_unpacker_controller", [this] { launch(setupAddonBundles(), "asset_unpacker_controller"); });
  return AssetUnpackerState::unpacking();
}

QCoro::Task<> AssetUnpackerController::setupAddonBundles() {
  // Taken before the first co_await, so that after resuming it tells whether the holder may still
  // be touched.
  const state::WorkGuard guard = this->guard();
  const std::string path = co_await extractBlenderFile();
  if (guard.stale()) co_return;
  setState(AssetUnpackerState::unpacked(path));
}

QCoro::Task<std::string> AssetUnpackerController::extractBlenderFile() {
  const state::WorkGuard guard = this->guard();
  const std::shared_ptr<AssetBundle> bundle = ref().read(assetBundleProvider);
  const std::string checksum = asset_unpacker::trimmed(co_await bundle->loadString(kChecksumAsset));
  // Throws because the caller expects a path, and ref() below must not be reached with a stale
  // guard.
  if (guard.stale()) throw std::runtime_error("unpacker closed");
  asset_unpacker::log().info(std::string("blendfile ") + kBlendFileName + " checksum: <" + checksum + ">");
  if (!asset_unpacker::isLowerHex(checksum))
    throw std::runtime_error("the checksum of " + std::string(kBlendFileName) + " is not lowercase hex");
  // Checksum ab12 gives ab12.blend, so changed content gets a new name beside the older copy.
  const QString target =
      QDir(ref().read(blenderFilePathProvider)).filePath(QString::fromStdString(checksum) + ".blend");
  // The name alone decides; the content of an existing copy is not hashed again.
  if (QFileInfo(target).isFile()) {
    asset_unpacker::log().finer(std::string(kBlendFileName) + " exists @ " + target.toStdString());
    co_return target.toStdString();
  }
  asset_unpacker::log().finer(std::string("blendfile ") + kBlendFileName + " extraction started");
  const std::string bytes = co_await bundle->loadString(kBlendAsset);
  if (guard.stale()) throw std::runtime_error("unpacker closed");
  // Into place whole: an interrupted write never leaves a file under the name that the next
  // start takes as complete.
  writeIntoPlace(target, bytes);
  asset_unpacker::log().finer(std::string(kBlendFileName) + " extraction complete to " + target.toStdString());
  co_return target.toStdString();
}

const state::NotifierProvider<AssetUnpackerController> assetUnpackerProvider("assetUnpackerProvider",
                                                                             state::Lifetime::KeepAlive);

}  // namespace vorlane
