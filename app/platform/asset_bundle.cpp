#include "app/platform/asset_bundle.h"

#include <QFile>

#include <stdexcept>

namespace vorlane {

QCoro::Task<std::string> ResourceAssetBundle::loadString(std::string path) {
  // The shared screen module carries app/assets under its resource root.
  QFile file(QStringLiteral(":/qt/qml/Vorlane/Common/") + QString::fromStdString(path));
  if (path.find("..") != std::string::npos || !file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("Unable to load asset: \"" + path + "\"");
  }
  co_return file.readAll().toStdString();
}

}  // namespace vorlane
