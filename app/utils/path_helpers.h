#pragma once

// Paths made from checksums, names and keys: content-addressed dependency files, scene folders and
// their files, add-on connection logs and the image cache.

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>

#include <QCoro/QCoroTask>

namespace vorlane {

// A file or folder that could not be read, written or created.
class FileSystemError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  FileSystemError(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
  // The errno of the failure; 0 when none is known.
  int code() const { return code_; }
  // The disk is full, or the user's share of it used up.
  bool noSpace() const { return code_ == ENOSPC || code_ == EDQUOT; }

 private:
  int code_ = 0;
};

// The user's text for a disk that is full.
inline std::string noSpaceLeftText(const std::string& folder) { return "No space left on the disk of " + folder; }

// The name prefix of the hidden work folders and files of unpacking, beside and inside scene
// folders; the manifest lookups never enter them, so an interrupted unpack is never taken for a
// scene folder.
inline constexpr char kWorkEntryPrefix[] = ".vorlane-";

// The marker between the hex digest and the extension of a dependency file name.
inline constexpr char kDependencyNameMarker[] = "[Vorlane]";

namespace PathHelpers {
// The application-support folder (the platform's), ending in "/".
QString localSupportPath(const QString& applicationSupport);
}  // namespace PathHelpers

// A buffer for reading large files through, starting on a page boundary as the file pages read
// into it do: the kernel's copy into a buffer starting a few bytes past one, as the allocator's
// and QByteArray's do, takes three to four times as long.
class PageAlignedBuffer {
 public:
  explicit PageAlignedBuffer(std::size_t size)
      : data_(static_cast<char*>(::operator new[](size, kPage))), size_(size) {}
  ~PageAlignedBuffer() { ::operator delete[](data_, kPage); }
  PageAlignedBuffer(const PageAlignedBuffer&) = delete;
  PageAlignedBuffer& operator=(const PageAlignedBuffer&) = delete;
  char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  static constexpr std::align_val_t kPage{4096};
  char* data_;
  std::size_t size_;
};

// The 16-byte MD5 digest of a file, read as a stream. Raises FileSystemError.
QByteArray fileMd5(const QString& path);
// Base64 (standard alphabet, padded) of the file's MD5, computed on a worker.
QCoro::Task<QString> getBase64Checksum(QString path);
// The file's MD5 as 32 lower-case hex digits, computed on a worker.
QCoro::Task<QString> getFileHexChecksum(QString path);
// Base64 checksum (standard or URL-safe alphabet, padded) to lower-case hex; line breaks are
// ignored. Invalid Base64 raises FormatError.
QString base64ToHex(const QString& checksum);

// folder + hex + "[Vorlane]" + extension, concatenated (folder ends in "/").
QString checksumToFilePath(const QString& checksum, const QString& folder, const QString& extension);
// The file hex + "[Vorlane]" + extension inside folder.
QString checksumToFilePath2(const QString& checksum, const QString& folder, const QString& extension);
// folder + hex: the unpack folder of a zip dependency.
QString checksumToFileDirectory(const QString& checksum, const QString& folder);

// "scene.yaml" and "scene.blend" in a scene folder.
QString sceneManifestLocator(const QString& folder);
QString sceneBlendLocator(const QString& folder);

// The folder name for a new scene folder, made safe from the scene's name; never empty, at most
// 200 UTF-16 units and 255 UTF-8 bytes.
QString intialBlendSceneFolder(const QString& name, const QString& composableUid);

// The image cache file of a cache key. A key that is not a plain file name raises
// std::invalid_argument.
QString getCachedImagePath(const QString& imageCacheFolder, const QString& key);

// Whether a connection id has the UUID form (8-4-4-4-12 hex digits).
bool isUuidForm(const QString& id);
// <logs folder>/<connection id>.txt. Ids that are not UUIDs raise std::invalid_argument, so that no
// peer can steer the path.
QString pluginConnectionLogPath(const QString& persistedLogFolder, const QString& connectionId);
QString tempPluginConnectionLogPath(const QString& tmpLogFolder, const QString& connectionId);

}  // namespace vorlane
