#pragma once

// One card of a scene's renders list: the feed's summary of a render kept live
// by the render's holder, loaded when first shown and again whenever more than
// half of the card comes on screen; its title and chips, its hover flag, and
// its departure once the render is deleted.

#include <QtQml/qqmlregistration.h>

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/data_models/common/load_behaviour.h"
#include "app/data_models/renders/render.h"
#include "app/state/container.h"
#include "app/state/renders/models/render_state.h"
#include "app/ui/common/feeds/visible_fraction.h"
#include "app/ui/common/view_models/container_view_model.h"
#include "app/ui/common/view_models/qml_id.h"
#include "app/ui/renders/render_view_model.h"

namespace vorlane {

// The card's loads: on show, driven by the event stream; while visible, network
// first.
LoadBehaviour renderCardShowLoad(DataSource feedDataSource, Instant peekUpdatedAt);
LoadBehaviour renderCardVisibleLoad(DataSource feedDataSource, Instant peekUpdatedAt);

// "Render of " and the take's name, or "Take " and its sequence number for an
// unnamed take.
QString renderCardTitle(const Render& render);
// "720p", "1080p", "2K", "4K", or "-".
QString renderResolutionChip(const RendererResolutionKey& resolution);
// The card's chips in order: "Multi-pass" for a multilayer OpenEXR render, the
// resolution, the scene version.
QStringList renderCardChips(const Render& render);

class RenderCardModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  // The feed's row (a RenderViewRow).
  Q_PROPERTY(QVariant row READ row WRITE setRow NOTIFY rowChanged)
  Q_PROPERTY(vorlane::RenderViewModel* view MEMBER view_ NOTIFY rowChanged)
  Q_PROPERTY(double renderId READ renderIdValue NOTIFY rowChanged)
  Q_PROPERTY(QString uid READ uid NOTIFY rowChanged)
  // {id, uid, updatedAt, thumbnailUrl, aspectRatio, renderTypeKey}: what the
  // render page starts from.
  Q_PROPERTY(QVariantMap peek READ peek NOTIFY rowChanged)
  Q_PROPERTY(bool synced READ synced NOTIFY stateChanged)
  Q_PROPERTY(QString title READ title NOTIFY stateChanged)
  Q_PROPERTY(QStringList chips READ chips NOTIFY stateChanged)
  // The thumbnail's inputs: a render in the default status shows the summary's
  // thumbnail.
  Q_PROPERTY(bool completed READ completed NOTIFY stateChanged)
  Q_PROPERTY(QString thumbnailUrl READ thumbnailUrl NOTIFY rowChanged)
  Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY rowChanged)
  Q_PROPERTY(bool isVideo READ isVideo NOTIFY rowChanged)
  Q_PROPERTY(int durationSeconds READ durationSeconds NOTIFY rowChanged)
  Q_PROPERTY(bool hovering READ hovering WRITE setHovering NOTIFY hoveringChanged)

 public:
  explicit RenderCardModel(QObject* parent = nullptr);
  ~RenderCardModel() override;

  QVariant row() const { return row_ ? QVariant::fromValue(*row_) : QVariant(); }
  void setRow(const QVariant& row);
  double renderIdValue() const { return row_ ? qml_id::toQml(row_->result.id) : 0; }
  QString uid() const { return row_ ? QString::fromStdString(row_->result.uid) : QString(); }
  QVariantMap peek() const;
  bool synced() const { return state_.dataOrNull() != nullptr; }
  QString title() const;
  QStringList chips() const;
  bool completed() const;
  QString thumbnailUrl() const;
  double aspectRatio() const { return row_ ? row_->result.aspectRatioAsFraction : 1; }
  bool isVideo() const { return row_ && row_->result.renderTypeKey == "VideoRenderType"; }
  int durationSeconds() const;
  bool hovering() const { return hovering_; }
  void setHovering(bool hovering);

  // The card's visible fraction.
  Q_INVOKABLE void visibleFraction(double fraction);
  // The menu's deleted-renders callback.
  Q_INVOKABLE void rendersDeleted(const QStringList& uids);
  // The render is deleted: the card's present row leaves the list.
  void leave();

 signals:
  void rowChanged();
  void stateChanged();
  void hoveringChanged();

 private:
  void attach(state::Container& container) override;
  void bind();
  void take(const RenderState& previous, const RenderState& next);

  std::optional<RenderViewRow> row_;
  QPointer<RenderViewModel> view_;
  RenderState state_;
  bool hovering_ = false;
  std::optional<std::int64_t> boundId_;
  std::optional<std::string> hoverUid_;
  state::Subscription subscription_;
  state::Subscription hoverSubscription_;
  HalfShown shown_;
};

}  // namespace vorlane
