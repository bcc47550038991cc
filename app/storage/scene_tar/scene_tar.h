#pragma once

// The tar of a scene folder as a save sends it: one pax entry per regular file below the folder,
// uid and gid 0 without names, the file's own mode, size and modification time. Hidden names
// directly in the folder and Blender's numbered backups ("scene.blend1") stay out. Links are
// followed only to what lies inside the folder, so a save never carries files from elsewhere on
// the machine; a link leading out, a link cycle, devices, pipes and sockets are skipped.

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

struct SceneTarEntry {
  // Relative to the scene folder, "/" between the parts.
  QString name;
  // The file whose content the entry carries (a followed link's target).
  QString sourcePath;
  std::uint32_t mode = 0;  // file-type bits included
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  // Identity of the file read for the header, so that a file swapped before it is read is noticed.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// The entries of a folder, produced one at a time as the walk reaches them; names of each folder
// in byte order, so that two tars of the same content are the same bytes.
class SceneTarEntries {
 public:
  explicit SceneTarEntries(QString folder);
  ~SceneTarEntries();
  SceneTarEntries(SceneTarEntries&&) noexcept;
  SceneTarEntries& operator=(SceneTarEntries&&) noexcept;

  // The next entry, or none at the end. A folder that cannot be read raises FileSystemError.
  std::optional<SceneTarEntry> next();
  // What the walk left out because it was not safe to follow (for the log).
  const std::vector<QString>& skippedLinks() const;

 private:
  struct Walk;
  std::unique_ptr<Walk> walk_;
};

SceneTarEntries findEntries(QString folder);

// Whether the walk keeps a relative path: no hidden name directly in the folder, no numbered
// backup.
bool keepsSceneTarPath(const QString& relativePath);

// The MD5 of a written tar, or why there is none.
struct TarDigest {
  QByteArray md5;
  std::string error;
};

// Writes the tar of `folder` into `file` (replaced), streaming each file's content from disk.
// Blocking: callers run it on a worker. A file that changes while it is read fails the tar
// (FileSystemError) rather than archiving a mix. Answers the digest of the bytes written, worked
// out on a thread of its own that reads each block back from the file soon after it is written
// (the page cache still holds it): the hashing, slower than the writing, runs beside the tar and
// beside what the caller does next, and the writer never waits for it. The digest holds an error
// instead when the file could not be read back; a tar that fails raises and has no digest.
QFuture<TarDigest> writeTarHashed(const QString& folder, const QString& file);
// The same, waiting for the digest; a failure to read the tar back raises FileSystemError.
QByteArray createTar(const QString& folder, const QString& file);
// The same tar without its digest.
void writeTar(const QString& folder, const QString& file);

}  // namespace vorlane
