#pragma once

// One row of the scenes list: the feed's summary of a scene kept live through the scene's holder,
// loaded when first shown and again whenever more than half of the row comes on screen, with the
// row menu's rename and delete.

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <memory>
#include <optional>

#include "app/data_models/common/data_source.h"
#include "app/data_models/common/load_behaviour.h"
#include "app/data_models/composables/composable_peek.h"
#include "app/state/composables/composable_state.h"
#include "app/state/container.h"
#include "app/ui/common/feeds/visible_fraction.h"
#include "app/ui/common/view_models/container_view_model.h"
#include "app/ui/common/view_models/qml_id.h"
#include "app/ui/scenes_tab/scenes_list_model.h"

namespace vorlane {

// The card's loads: on show, driven by the event stream; while visible, network first.
LoadBehaviour sceneCardShowLoad(DataSource feedDataSource, Instant peekUpdatedAt);
LoadBehaviour sceneCardVisibleLoad(DataSource feedDataSource, Instant peekUpdatedAt);

// What a row shows: the feed's summary of the scene, kept live by the scene's holder.
struct SceneCardView {
  Q_GADGET
  QML_VALUE_TYPE(sceneCardView)
  // A double holds every id exactly; QML ints stop at 32 bits.
  Q_PROPERTY(double composableId READ composableIdValue)
  Q_PROPERTY(QString uid MEMBER uid)
  Q_PROPERTY(QString name MEMBER name)
  Q_PROPERTY(int takeCount MEMBER takeCount)
  Q_PROPERTY(int renderCount MEMBER renderCount)
  // The holder has the scene's record, which alone says whether editing is on.
  Q_PROPERTY(bool synced MEMBER synced)
  Q_PROPERTY(bool editingEnabled MEMBER editingEnabled)
  Q_PROPERTY(QString lastUpdated MEMBER lastUpdated)

 public:
  std::int64_t composableId = 0;
  QString uid;
  QString name;
  int takeCount = 0;
  int renderCount = 0;
  bool synced = false;
  bool editingEnabled = false;
  QString lastUpdated;
  double composableIdValue() const { return qml_id::toQml(composableId); }
  bool operator==(const SceneCardView&) const = default;

  // `peek` as the holder's `state` shows it, updated `lastUpdated` ago.
  static SceneCardView of(const ComposablePeek& peek, const ComposableState& state, QString lastUpdated);
};

class SceneCardModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariant peek READ peek WRITE setPeek NOTIFY inputChanged)
  Q_PROPERTY(int dataSource READ dataSource WRITE setDataSource NOTIFY inputChanged)
  Q_PROPERTY(vorlane::ScenesListModel* scenes MEMBER list_ NOTIFY inputChanged)
  Q_PROPERTY(vorlane::SceneCardView state READ state NOTIFY stateChanged)
  // The context menu's elements (record_menus.h's toVariant).
  Q_PROPERTY(QVariantList menu READ menu CONSTANT)

 public:
  explicit SceneCardModel(QObject* parent = nullptr);
  ~SceneCardModel() override;

  QVariant peek() const { return peek_ ? QVariant::fromValue(*peek_) : QVariant(); }
  void setPeek(const QVariant& peek);
  int dataSource() const { return static_cast<int>(dataSource_); }
  void setDataSource(int source);
  const SceneCardView& state() const { return state_; }
  static QVariantList menu();

  // The visibility detector's report for the row.
  Q_INVOKABLE void visibleFraction(double fraction);
  // The rename dialog's submit; the dialog is closed through closeDialog.
  Q_INVOKABLE void rename(const QString& text, QObject* route, QQuickItem* context);
  // The delete confirmation.
  Q_INVOKABLE void deleteScene(QObject* route, QQuickItem* context);

 signals:
  void inputChanged();
  void stateChanged();
  void closeDialog(QObject* route, bool result);

 private:
  void attach(state::Container& container) override;
  void bind();
  void take(const ComposableState& next);
  void publish();

  std::optional<ComposablePeek> peek_;
  DataSource dataSource_ = DataSource::None_;
  QPointer<ScenesListModel> list_;
  ComposableState composable_;
  std::optional<std::int64_t> boundId_;
  state::Subscription subscription_;
  HalfShown shown_;
  SceneCardView state_;
};

}  // namespace vorlane
