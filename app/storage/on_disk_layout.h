#pragma once

// The application's folders below the platform folders. Each folder is computed on first use
// and kept; folders marked "created" are made with their parents when missing. Those below the
// support and caches folders are the program's own: they, and those two folders, are closed to
// other users (private_files.h); the scene folders below the documents are not. The tmp folder is
// emptied on its first use, so once per run when one layout serves the run.

#include <QString>

#include <optional>

namespace vorlane {

// The platform folders the layout sits below (the state layer reads them from the platform).
struct LayoutRoots {
  QString applicationSupport;
  QString caches;
  QString documents;
};

class OnDiskLayout {
 public:
  static constexpr char kDatabaseFolderName[] = "local_database";
  static constexpr char kBoxStoreFolderName[] = "box_store";

  explicit OnDiskLayout(LayoutRoots roots);

  // Failures to create a folder raise FileSystemError; platform folders that are empty or
  // relative are refused, so nothing is ever created or wiped relative to the working folder.
  QString applicationSupportPath() const;
  QString depsPath();                // "<support>/deps/", created
  QString blenderFilePath();         // "<support>/blend_files/", created
  QString persistedLogDirectory();   // "<support>/logs/", created
  QString localDatabaseDirectory();  // "<support>/local_database", created
  // "<support>/temporaries_in_flight", created: the list of StagedFile (file_into_place.h).
  QString temporaryListDirectory();
  QString cachePath() const;
  QString boxStorePath();          // "<caches>/box_store/", created
  QString tmpDirectory();          // "<caches>/tmp": emptied and created on first use
  QString tmpDownloadDirectory();  // "<tmp>/downloads", created
  QString tmpLogDirectory();       // "<tmp>/logs", created
  QString documentsPath() const;
  QString scenesFolder();          // "<documents>/Vorlane/Scenes", created
  QString backupScenesFolder();    // "<documents>/Vorlane/Scene Backups", created
  QString imageCachePath() const;  // "<caches>/cacheimage", not created here

 private:
  QString created(std::optional<QString>& slot, const QString& path, bool trailingSlash);
  // The same for a folder of the program's own below `root`.
  QString own(std::optional<QString>& slot, const QString& root, const QString& path, bool trailingSlash);

  LayoutRoots roots_;
  std::optional<QString> deps_, blendFiles_, logs_, database_, temporaryList_, boxStore_, tmp_, tmpDownloads_, tmpLogs_,
      scenes_, backups_;
};

}  // namespace vorlane
