#include "tests/support/ink_boxes.h"

#include <QColor>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>

#include <algorithm>
#include <vector>

#include "app/ui/common/images/network_image_view.h"

namespace vorlane::fakes {

namespace {

// Below this an item is fading in or out, not what the screen shows at rest.
constexpr double kShownOpacity = 0.3;
// A rectangle this solid hides what lies beneath it (a card's veil of 80 %, an opaque page).
constexpr double kCoveringAlpha = 0.75;
// An icon drawn at half strength or less is a watermark (a build's hammer), not a sign to read.
constexpr int kWatermarkAlpha = 128;

struct Walk {
  double ratio;
  QRectF window;
  // Scene rects of the popup layers (and their dimmers), bottom to top.
  std::vector<QRectF> layers;
  // Recorded so far, in paint order, with their scene rects: what a solid rectangle painted later
  // covers is dropped.
  std::vector<std::pair<QRectF, QJsonObject>> boxes;

  // What the item is, or nothing when it draws no text or icon.
  static QString kindOf(const QQuickItem* item) {
    if (item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
      return QStringLiteral("text");
    if (QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("TintedIcon")))
      return QStringLiteral("icon");
    return {};
  }

  // A solid rectangle, or a loaded picture, hides what was drawn before it.
  static bool covers(const QQuickItem* item) {
    if (item->inherits("QQuickRectangle")) return item->property("color").value<QColor>().alphaF() >= kCoveringAlpha;
    if (const auto* image = qobject_cast<const NetworkImageView*>(item))
      return image->status() == NetworkImageView::Status::Ready;
    return false;
  }

  // Where a text item lays out its text inside its padding, by its alignment; an icon's whole box.
  static QRectF inkRect(const QQuickItem* item) {
    const QVariant contentWidth = item->property("contentWidth");
    if (!contentWidth.isValid() || !item->property("leftPadding").isValid()) return item->boundingRect();
    const double w = contentWidth.toDouble(), h = item->property("contentHeight").toDouble();
    const double left = item->property("leftPadding").toDouble(), right = item->property("rightPadding").toDouble();
    const double top = item->property("topPadding").toDouble(), bottom = item->property("bottomPadding").toDouble();
    const int hAlign = item->property("effectiveHorizontalAlignment").toInt();
    const int vAlign = item->property("verticalAlignment").toInt();
    const double freeX = item->width() - left - right - w, freeY = item->height() - top - bottom - h;
    const double x = left + (hAlign & Qt::AlignRight ? freeX : hAlign & Qt::AlignHCenter ? freeX / 2 : 0);
    const double y = top + (vAlign & Qt::AlignBottom ? freeY : vAlign & Qt::AlignVCenter ? freeY / 2 : 0);
    return QRectF(x, y, w, h);
  }

  void visit(QQuickItem* item, QRectF clip, double opacity, int layer) {
    if (!item->isVisible()) return;
    opacity *= item->opacity();
    if (opacity < kShownOpacity) return;
    if (item->clip()) clip &= item->mapRectToScene(item->clipRect());
    if (clip.isEmpty()) return;
    if (opacity > 0.99 && covers(item)) {
      const QRectF covered = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) & clip;
      std::erase_if(boxes, [&](const auto& b) { return covered.intersects(b.first); });
    }
    const QString kind = kindOf(item);
    if (!kind.isEmpty()) record(item, kind, clip, layer);
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (QQuickItem* child : children) visit(child, clip, opacity, layer);
  }

  void record(QQuickItem* item, const QString& kind, const QRectF& clip, int layer) {
    const QColor colour = item->property("color").value<QColor>();
    if (colour.isValid() && colour.alphaF() < 0.05) return;  // drawn see-through on purpose
    if (kind == QLatin1String("icon") && colour.isValid() && colour.alpha() <= kWatermarkAlpha) return;
    // A field's hint shows only while it is empty, and reads fainter than what is typed there.
    if (item->inherits("QQuickPlaceholderText")) return;
    // The asset's cube stands on the colour its owner chose for the asset, so a light one makes
    // the fixed grey faint by design; no screen can promise it contrast.
    if (item->objectName() == QLatin1String("assetCube")) return;
    QString what = item->objectName();
    if (kind == QLatin1String("text")) {
      const QString text = item->property("text").toString().simplified();
      if (text.isEmpty()) return;
      const QString shown = text.size() > 40 ? text.left(40) + QStringLiteral("...") : text;
      what = what.isEmpty() ? '"' + shown + '"' : what + QStringLiteral(" \"") + shown + '"';
    } else if (what.isEmpty()) {
      what = item->parentItem() && !item->parentItem()->objectName().isEmpty() ? item->parentItem()->objectName()
                                                                               : QStringLiteral("icon");
    }
    const QRectF box = item->mapRectToScene(inkRect(item)) & clip;
    if (box.width() < 2 || box.height() < 2) return;
    for (size_t above = size_t(layer + 1); above < layers.size(); ++above)
      if (layers[above].intersects(box)) return;
    const QRect pixels = QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect();
    boxes.emplace_back(box, QJsonObject{{"kind", kind},
                                        {"what", what},
                                        {"x", pixels.x()},
                                        {"y", pixels.y()},
                                        {"w", pixels.width()},
                                        {"h", pixels.height()}});
  }
};

}  // namespace

QJsonArray inkBoxes(QQuickWindow* window, double ratio) {
  QQuickItem* root = window->contentItem();
  Walk walk{ratio, QRectF(QPointF(0, 0), window->size()), {}, {}};
  // Popups live in the window's overlay, above everything else, in the order of their z.
  QQuickItem* overlay = nullptr;
  for (QQuickItem* child : root->childItems())
    if (child->inherits("QQuickOverlay")) overlay = child;
  std::vector<QQuickItem*> popups;
  if (overlay) {
    for (QQuickItem* child : overlay->childItems())
      if (child->isVisible() && child->opacity() > 0 && child->width() > 0 && child->height() > 0)
        popups.push_back(child);
    std::stable_sort(popups.begin(), popups.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
  }
  // Layer 0 is the window's own tree; layer k + 1 the k-th popup.
  walk.layers.push_back(walk.window);
  for (QQuickItem* popup : popups)
    walk.layers.push_back(popup->mapRectToScene(QRectF(0, 0, popup->width(), popup->height())));
  for (QQuickItem* child : root->childItems())
    if (child != overlay) walk.visit(child, walk.window, 1, 0);
  for (size_t i = 0; i < popups.size(); ++i) walk.visit(popups[i], walk.window, 1, int(i + 1));
  QJsonArray out;
  for (const auto& [rect, box] : walk.boxes) out.append(box);
  return out;
}

}  // namespace vorlane::fakes
