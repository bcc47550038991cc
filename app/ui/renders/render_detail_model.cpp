#include "app/ui/renders/render_detail_model.h"

#include <chrono>
#include <string>

#include "app/state/platform/clock_providers.h"
#include "app/state/renders/render_state_controller.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace render_detail {
namespace {

Logger& log() { return Logger::get("render_detail"); }

}  // namespace
}  // namespace render_detail

LoadBehaviour renderPageLoad(Instant peekUpdatedAt) {
  return LoadBehaviour::networkFirstWebsocketEager({.feedDataSource = DataSource::Link,
                                                    .peekUpdatedAt = peekUpdatedAt,
                                                    .skipCacheSet = false,
                                                    .minUpdatedAtDifference = std::chrono::seconds(5),
                                                    .minTimeSinceLoad = std::chrono::seconds(15),
                                                    .maxCacheAge = std::chrono::seconds(120)});
}

RenderDetailModel::RenderDetailModel(QObject* parent) : ContainerViewModel(parent) {}
RenderDetailModel::~RenderDetailModel() = default;

void RenderDetailModel::attach(state::Container&) { bind(); }

void RenderDetailModel::setPeek(const QVariant& peek) {
  if (peek == peek_) return;
  peek_ = peek;
  emit peekChanged();
  bind();
}

void RenderDetailModel::bind() {
  const QVariantMap m = peek_.toMap();
  if (!container_ || !m.contains(QStringLiteral("id"))) return;
  const std::int64_t id = m.value(QStringLiteral("id")).toLongLong();
  render_detail::log().fine("Building RenderDetail(r-" + m.value(QStringLiteral("uid")).toString().toStdString() + ")");
  if (boundId_ != id) {
    boundId_ = id;
    subscription_ = container_->listen(renderStateControllerProvider(id), [this](const RenderState&, const RenderState& next) {
      state_ = next;
      emit changed();
    });
    state_ = container_->read(renderStateControllerProvider(id));
    emit changed();
  }
  const QDateTime updatedAt = m.value(QStringLiteral("updatedAt")).toDateTime();
  const Instant peekTime = updatedAt.isValid() ? Instant::fromQDateTime(updatedAt) : Instant{};
  later(Duration::zero(), [this, id, behaviour = renderPageLoad(peekTime)] {
    container_->notifier(renderStateControllerProvider(id)).load(behaviour);
  });
}

RenderDetailModel::Body RenderDetailModel::body() const {
  if (state_.dataOrNull()) return Body::Synced;
  const auto* n = state_.as<render_state::NotSynced>();
  return n && n->error ? Body::Error : Body::Loading;
}

QString RenderDetailModel::errorMessage() const {
  const auto* n = state_.as<render_state::NotSynced>();
  return n && n->error ? QString::fromStdString(n->error->message) : QString();
}

QString RenderDetailModel::uid() const {
  if (const Render* r = state_.dataOrNull()) return QString::fromStdString(r->uid);
  return peek_.toMap().value(QStringLiteral("uid")).toString();
}

bool RenderDetailModel::isVideo() const {
  return peek_.toMap().value(QStringLiteral("renderTypeKey")).toString() == QLatin1String("VideoRenderType");
}

QString RenderDetailModel::videoUrl() const {
  const Render* r = state_.dataOrNull();
  if (!r || !isVideo()) return {};
  const std::optional<RenderArtifact> stream = r->streamArtifact();
  return stream ? QString::fromStdString(stream->downloadUrl) : QString();
}

QString RenderDetailModel::imageUrl() const {
  const Render* r = state_.dataOrNull();
  if (!r || isVideo()) return {};
  const std::optional<RenderArtifact> image = r->imageViewArtifact();
  return image ? QString::fromStdString(image->downloadUrl) : QString();
}

}  // namespace vorlane

#include "moc_render_detail_model.cpp"
