#pragma once

// The render page's hold on its render: the render's holder for the peek's id,
// loaded network first once the page is laid out, and what the page draws of
// its state.

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>

#include "app/data_models/common/load_behaviour.h"
#include "app/state/container.h"
#include "app/state/renders/models/render_state.h"
#include "app/ui/common/view_models/container_view_model.h"

namespace vorlane {

// The page's load: network first, the peek's time against the cached copy, 15 s
// between loads.
LoadBehaviour renderPageLoad(Instant peekUpdatedAt);

// The page's kinds, on a base of its own so that the snapshot before it can name them
// (`RenderDetailKinds.Synced` in QML: QML tooling of Qt 6.4 finds no enum of a base through the model).
class RenderDetailKinds : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the kinds of the render page's body")

 public:
  enum class Body { Loading, Synced, Error };
  Q_ENUM(Body)

  using ContainerViewModel::ContainerViewModel;
};

// What the page shows of the render's holder.
struct RenderDetailView {
  Q_GADGET
  QML_VALUE_TYPE(renderDetailView)
  // A RenderDetailKinds::Body, as an int (see contentDisplayType.kind).
  Q_PROPERTY(int body READ bodyValue)
  Q_PROPERTY(QString errorMessage MEMBER errorMessage)
  Q_PROPERTY(QString uid MEMBER uid)
  // The synced render's stream (videos) and full image (stills); "" for none.
  Q_PROPERTY(QString videoUrl MEMBER videoUrl)
  Q_PROPERTY(QString imageUrl MEMBER imageUrl)

 public:
  RenderDetailKinds::Body body = RenderDetailKinds::Body::Loading;
  QString errorMessage;
  QString uid;
  QString videoUrl;
  QString imageUrl;
  int bodyValue() const { return static_cast<int>(body); }
  bool operator==(const RenderDetailView&) const = default;

  // `state` as the page shows it, for a peek of `peekUid` that is a video or not.
  static RenderDetailView of(const RenderState& state, const QString& peekUid, bool video);
};

class RenderDetailModel : public RenderDetailKinds {
  Q_OBJECT
  QML_ELEMENT
  // {id, uid, updatedAt, thumbnailUrl, aspectRatio, renderTypeKey}
  Q_PROPERTY(QVariant peek READ peek WRITE setPeek NOTIFY peekChanged)
  Q_PROPERTY(bool isVideo READ isVideo NOTIFY peekChanged)
  Q_PROPERTY(vorlane::RenderDetailView state READ state NOTIFY stateChanged)

 public:
  explicit RenderDetailModel(QObject* parent = nullptr);
  ~RenderDetailModel() override;

  QVariant peek() const { return peek_; }
  void setPeek(const QVariant& peek);
  bool isVideo() const;
  const RenderDetailView& state() const { return view_; }

 signals:
  void stateChanged();
  void peekChanged();

 private:
  void attach(state::Container& container) override;
  void bind();
  void publish();

  QVariant peek_;
  std::optional<std::int64_t> boundId_;
  RenderState state_;
  state::Subscription subscription_;
  RenderDetailView view_;
};

}  // namespace vorlane
