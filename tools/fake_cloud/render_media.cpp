/*
 * Loads the media folder named at compile time into the state's files, keyed under renders/media/
 * by path relative to that folder.
 */
#include "tools/fake_cloud/render_media.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace vorlane::fake_cloud::render_media {

bool store(CloudState& state, QString* error) {
  const QDir root(QStringLiteral(VORLANE_FAKE_CLOUD_MEDIA_DIR));
  // This one file stands for the whole set: without it nothing is stored, while another file that
  // cannot be opened is just skipped.
  if (!QFile::exists(root.filePath(QStringLiteral("video.mp4")))) {
    if (error) *error = QStringLiteral("no render videos in ") + root.path();
    return false;
  }
  QDirIterator files(root.path(), QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString relative = root.relativeFilePath(path);
    state.files["renders/media/" + relative.toStdString()] = {file.readAll(), QFileInfo(path).fileName()};
  }
  return true;
}

}  // namespace vorlane::fake_cloud::render_media
