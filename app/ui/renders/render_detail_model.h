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
#include "app/ui/common/container_view_model.h"

namespace vorlane {

// The page's load: network first, the peek's time against the cached copy, 15 s
// between loads.
LoadBehaviour renderPageLoad(Instant peekUpdatedAt);

class RenderDetailModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  // {id, uid, updatedAt, thumbnailUrl, aspectRatio, renderTypeKey}
  Q_PROPERTY(QVariant peek READ peek WRITE setPeek NOTIFY peekChanged)
  Q_PROPERTY(Body body READ body NOTIFY changed)
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
  Q_PROPERTY(QString uid READ uid NOTIFY changed)
  Q_PROPERTY(bool isVideo READ isVideo NOTIFY peekChanged)
  // The synced render's stream (videos) and full image (stills); "" for none.
  Q_PROPERTY(QString videoUrl READ videoUrl NOTIFY changed)
  Q_PROPERTY(QString imageUrl READ imageUrl NOTIFY changed)

 public:
  enum class Body { Loading, Synced, Error };
  Q_ENUM(Body)

  explicit RenderDetailModel(QObject* parent = nullptr);
  ~RenderDetailModel() override;

  QVariant peek() const { return peek_; }
  void setPeek(const QVariant& peek);
  Body body() const;
  QString errorMessage() const;
  QString uid() const;
  bool isVideo() const;
  QString videoUrl() const;
  QString imageUrl() const;

 signals:
  void changed();
  void peekChanged();

 private:
  void attach(state::Container& container) override;
  void bind();

  QVariant peek_;
  std::optional<std::int64_t> boundId_;
  RenderState state_;
  state::Subscription subscription_;
};

}  // namespace vorlane
