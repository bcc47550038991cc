#pragma once

// One row of the scenes list: the feed's summary of a scene kept live through the scene's holder,
// loaded when first shown and again whenever more than half of the row comes on screen, with the
// row menu's rename and delete.

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "app/data_models/common/data_source.h"
#include "app/data_models/common/load_behaviour.h"
#include "app/data_models/composables/composable_peek.h"
#include "app/state/composables/composable_state.h"
#include "app/state/container.h"
#include "app/ui/common/container_view_model.h"
#include "app/ui/common/visible_fraction.h"
#include "app/ui/scenes_tab/scenes_list_model.h"

namespace vorlane {


// The card's loads: on show, driven by the event stream; while visible, network first.
LoadBehaviour sceneCardShowLoad(DataSource feedDataSource, Instant peekUpdatedAt);
LoadBehaviour sceneCardVisibleLoad(DataSource feedDataSource, Instant peekUpdatedAt);

// What the rename dialog sends for a text: nothing for the same name or an empty text.
std::optional<std::string> sceneRenameTarget(const QString& text, const std::string& currentName);

class SceneCardModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariant peek READ peek WRITE setPeek NOTIFY changed)
  Q_PROPERTY(int dataSource READ dataSource WRITE setDataSource NOTIFY changed)
  Q_PROPERTY(vorlane::ScenesListModel* scenes MEMBER list_ NOTIFY changed)
  // A double holds every id exactly; QML ints stop at 32 bits.
  Q_PROPERTY(double composableId READ composableIdValue NOTIFY changed)
  Q_PROPERTY(QString uid READ uid NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(int takeCount READ takeCount NOTIFY changed)
  Q_PROPERTY(int renderCount READ renderCount NOTIFY changed)
  Q_PROPERTY(bool synced READ synced NOTIFY changed)
  Q_PROPERTY(bool editingEnabled READ editingEnabled NOTIFY changed)
  Q_PROPERTY(QString lastUpdated READ lastUpdated NOTIFY changed)
  // The context menu's elements (record_menus.h's toVariant).
  Q_PROPERTY(QVariantList menu READ menu CONSTANT)

 public:
  explicit SceneCardModel(QObject* parent = nullptr);
  ~SceneCardModel() override;

  QVariant peek() const { return peek_ ? QVariant::fromValue(*peek_) : QVariant(); }
  void setPeek(const QVariant& peek);
  int dataSource() const { return static_cast<int>(dataSource_); }
  void setDataSource(int source);
  qint64 composableId() const { return peek_ ? peek_->id : 0; }
  double composableIdValue() const { return static_cast<double>(composableId()); }
  QString uid() const { return peek_ ? QString::fromStdString(peek_->uid) : QString(); }
  QString name() const { return QString::fromStdString(live_.name); }
  int takeCount() const { return static_cast<int>(live_.takeCount); }
  int renderCount() const { return static_cast<int>(live_.completedTakeCount); }
  bool synced() const { return state_.dataOrNull() != nullptr; }
  bool editingEnabled() const { return state_.dataOrNull() && state_.dataOrNull()->editingEnabled; }
  QString lastUpdated() const;
  static QVariantList menu();

  // The visibility detector's report for the row.
  Q_INVOKABLE void visibleFraction(double fraction);
  // The rename dialog's submit; the dialog is closed through closeDialog.
  Q_INVOKABLE void rename(const QString& text, QObject* route, QQuickItem* context);
  // The delete confirmation.
  Q_INVOKABLE void deleteScene(QObject* route, QQuickItem* context);

 signals:
  void changed();
  void closeDialog(QObject* route, bool result);

 private:
  void attach(state::Container& container) override;
  void bind();
  void take(const ComposableState& next);

  std::optional<ComposablePeek> peek_;
  DataSource dataSource_ = DataSource::None_;
  QPointer<ScenesListModel> list_;
  ComposableState state_;
  ComposablePeek live_;
  std::optional<std::int64_t> boundId_;
  state::Subscription subscription_;
  HalfShown shown_;
};

}  // namespace vorlane
