#pragma once

// The hidden folders that unpacking fills beside the folder it fills (".vorlane-unpack-",
// ".vorlane-extracting-", ".vorlane-take-unpack-"), and a folder copied in from another file
// system (".vorlane-moving-"). Each is held, by an exclusive lock on the
// folder itself, for as long as its run uses it; a run that was killed leaves its folder unheld, and
// the sweeps remove such leftovers. The lock goes with the process, so a killed run never keeps one.

#include <QString>

namespace vorlane {

// The name prefixes of the work folders the sweeps remove: the extractor's temporary files, a new
// scene folder being filled, a take archive's folder being filled, a folder being copied across
// file systems (`moveFolderIntoPlace`).
inline constexpr char kUnpackWorkPrefix[] = ".vorlane-unpack-";
inline constexpr char kExtractingWorkPrefix[] = ".vorlane-extracting-";
inline constexpr char kTakeUnpackWorkPrefix[] = ".vorlane-take-unpack-";
inline constexpr char kMovingWorkPrefix[] = ".vorlane-moving-";
inline constexpr const char* kWorkFolderPrefixes[] = {kUnpackWorkPrefix, kExtractingWorkPrefix, kTakeUnpackWorkPrefix,
                                                      kMovingWorkPrefix};

// A new, uniquely named work folder "<parent>/<prefix><name>XXXXXX", held until this ends; it is
// removed then (without following any link inside it) unless it was taken with `release`.
class WorkFolder {
 public:
  // `prefix` is one of kWorkFolderPrefixes; `name` a readable part, cut to 64 characters.
  // Raises FileSystemError.
  WorkFolder(const QString& parent, const char* prefix, const QString& name = {});
  ~WorkFolder();
  WorkFolder(WorkFolder&& other) noexcept;
  WorkFolder& operator=(WorkFolder&&) = delete;
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const QString& path() const { return path_; }
  // The open folder, reached without its path.
  int fd() const { return fd_; }
  // The folder was moved into place: it is no longer ours to remove (still held until this ends).
  void release() { path_.clear(); }

 private:
  QString path_;
  int fd_ = -1;
};

// Removes the work folders directly in `parent` that no run holds, and what is in them, never
// following a link (a link of such a name is left alone). Answers how many went. Never raises: a
// folder that cannot be read or removed stays.
int removeWorkLeftovers(const QString& parent);

// The same in `root` and in every folder below it (links and work folders are not entered).
int removeWorkLeftoversBelow(const QString& root);

}  // namespace vorlane
