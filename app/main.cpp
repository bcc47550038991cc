#include "app/main.h"

#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>

#include "app/ui/common/progress/progress_ring_painter.h"
#include "app/ui/common/theme/theme_values.h"
#include "app/ui/common/view_models/qml_module_types.h"

namespace vorlane {

// The landing, which the root view shows first, imports no Controls.
void setRootView(QQuickView& view) {
  setViewRootWithoutControls(view, QStringLiteral("Vorlane.Flow"), QStringLiteral("RootView"));
}

// The landing's first frame goes before the library: its spinner, at the angle it starts from,
// built here rather than from a document, so that no QML is compiled for it. Centred by anchors,
// as the landing page centres it, and pixel for pixel the same.
void setLandingView(QQuickView& view) {
  const ThemeValues theme;
  auto* root = new QQuickItem;
  auto* ring = new ProgressRingPainter(root);
  ring->setSize(QSizeF(theme.signInSpinnerSize(), theme.signInSpinnerSize()));
  ring->setProgress(0.75);
  ring->setStrokeWidth(theme.signInSpinnerStroke());
  ring->setProgressColor(theme.progressAccent());
  ring->setTrackColor(Qt::transparent);
  ring->setFillColor(theme.background());
  QQmlProperty(ring, QStringLiteral("anchors.centerIn")).write(QVariant::fromValue(root));
  // The view holds no component for it: the root view's setSource discards the item.
  view.setContent(QUrl(), nullptr, root);
}

void prepareEngine(QQmlEngine& engine, ControlsStyle when) {
  // One Controls style for every view, set before the first one that uses Controls loads: Basic
  // draws with nothing but the palette, which the root view fills from the theme. The style the
  // platform picks reads other roles (it drew the landing indicator black).
  chooseControlsStyle(QStringLiteral("Basic"), when == ControlsStyle::BeforeFirstControls);
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

}  // namespace vorlane
