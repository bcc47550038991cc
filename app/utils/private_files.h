#pragma once

// What the program keeps for itself (its databases, settings, caches and work folders) is the
// user's alone: files 0600 and folders 0700 whatever the umask, and what older runs made more open
// is closed as it is opened.
//
// The scene folders, which the user opens in Blender, follow one rule whatever the umask too: the
// scenes and backups folders and each scene's folder are made 0700 (with any missing parent), and
// what the program unpacks and writes in them is 0644 for a file and 0755 for a folder. A folder
// that is already there keeps its modes.

#include <QString>

#include <sys/types.h>

#include <string>

namespace vorlane {

// Creates `path` with its missing parents, each 0700 (a parent already there is left as it is),
// and closes `path` itself to others (through a link, to the folder it leads to). A folder of
// another user is refused untouched: one that the program's folder was swapped for would hold
// what the program keeps. False, with why in `error`, when it could not be made, is no folder or
// is another user's.
bool makePrivateFolder(const QString& path, std::string* error = nullptr);

inline constexpr mode_t kSceneFolderMode = 0700;
inline constexpr mode_t kSceneFileMode = 0644;
inline constexpr mode_t kSceneSubfolderMode = 0755;

// Creates the scene folder `path` with its missing parents, each kSceneFolderMode. False when it
// could not be made or is no folder.
bool makeSceneFolder(const QString& path);

// Creates `path` empty when missing, its folder being there, and closes it to others; a link is
// left alone. False when it could not be made.
bool makePrivateFile(const QString& path);

// Closes `path` to others when it is a file there (a database's journal beside it). Never fails.
void closeToOthers(const QString& path);

}  // namespace vorlane
