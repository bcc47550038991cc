#pragma once

// What the program keeps for itself (its databases, settings, caches and work folders) is the
// user's alone: files 0600 and folders 0700 whatever the umask, and what older runs made more open
// is closed as it is opened. The folders the user opens in other programs (the scene folders)
// keep the modes the umask gives them.

#include <QString>

namespace vorlane {

// Creates `path` with its missing parents (those with the umask's modes) and closes `path`
// itself to others (through a link, to the folder it leads to). False when it could not be made
// or is no folder.
bool makePrivateFolder(const QString& path);

// Creates `path` empty when missing, its folder being there, and closes it to others; a link is
// left alone. False when it could not be made.
bool makePrivateFile(const QString& path);

// Closes `path` to others when it is a file there (a database's journal beside it). Never fails.
void closeToOthers(const QString& path);

}  // namespace vorlane
