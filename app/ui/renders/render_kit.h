#pragma once

// The numbers of the render graphics as QML sees them: the side a thumbnail is decoded at and the
// length of a video.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace vorlane {

namespace scenes {
// mm:ss, whole hours dropped.
QString formatTime(std::int64_t seconds);

// The size a thumbnail is decoded at: its short side at size x ratio; none for a side left free.
struct DecodeSize {
  std::optional<int> width;
  std::optional<int> height;
  bool operator==(const DecodeSize&) const = default;
};
DecodeSize thumbnailDecodeSize(int size, double pixelRatio, double aspectRatio);
}  // namespace scenes

class RenderKit : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE static QString formatTime(qint64 seconds);
  // The decode sides of a thumbnail, 0 for a side left free.
  Q_INVOKABLE static int decodeWidth(int size, double pixelRatio, double aspectRatio);
  Q_INVOKABLE static int decodeHeight(int size, double pixelRatio, double aspectRatio);
};

}  // namespace vorlane
