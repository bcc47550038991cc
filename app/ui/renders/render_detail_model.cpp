/*
 * Turns the peek a render page is opened with into a live view of that render. Setting the peek
 * publishes what it already tells, then bind() follows the render's holder and schedules a load.
 * Each change of state goes through publish(), which rebuilds the whole view with
 * RenderDetailView::of() and signals only when the snapshot was replaced.
 */
#include "app/ui/renders/render_detail_model.h"

#include <chrono>
#include <string>

#include "app/state/platform/clock_providers.h"
#include "app/state/renders/render_state_controller.h"
#include "app/ui/common/view_models/view_snapshot.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace render_detail {
namespace {

Logger& log() { return Logger::get("render_detail"); }

}  // namespace
}  // namespace render_detail

// Differs from the card's visible load in two values: the source is always Link, and the time
// since the last load is 15 s instead of 900 s.
LoadBehaviour renderPageLoad(Instant peekUpdatedAt) {
  return LoadBehaviour::networkFirstWebsocketEager({.feedDataSource = DataSource::Link,
                                                    .peekUpdatedAt = peekUpdatedAt,
                                                    .skipCacheSet = false,
                                                    .minUpdatedAtDifference = std::chrono::seconds(5),
                                                    .minTimeSinceLoad = std::chrono::seconds(15),
                                                    .maxCacheAge = std::chrono::seconds(120)});
}

RenderDetailModel::RenderDetailModel(QObject* parent) : RenderDetailKinds(parent) {}
RenderDetailModel::~RenderDetailModel() = default;

void RenderDetailModel::attach(state::Container&) { bind(); }

void RenderDetailModel::setPeek(const QVariant& peek) {
  // Setting an equal peek again causes no signal and no new load.
  if (peek == peek_) return;
  peek_ = peek;
  emit peekChanged();
  publish();
  bind();
}

void RenderDetailModel::bind() {
  const QVariantMap m = peek_.toMap();
  // Called from both attach() and setPeek(), as either may come first; without a container or an
  // id there is nothing to follow yet.
  if (!container_ || !m.contains(QStringLiteral("id"))) return;
  const std::int64_t id = m.value(QStringLiteral("id")).toLongLong();
  render_detail::log().fine("Building RenderDetail(r-" + m.value(QStringLiteral("uid")).toString().toStdString() + ")");
  if (boundId_ != id) {
    boundId_ = id;
    subscription_ =
        container_->listen(renderStateControllerProvider(id), [this](const RenderState&, const RenderState& next) {
          state_ = next;
          publish();
        });
    // Takes over the state the holder already has, so a render synced elsewhere is drawn before
    // the load runs.
    state_ = container_->read(renderStateControllerProvider(id));
    publish();
  }
  const QDateTime updatedAt = m.value(QStringLiteral("updatedAt")).toDateTime();
  // A missing or unreadable time becomes the default Instant, and the load still goes ahead.
  const Instant peekTime = updatedAt.isValid() ? Instant::fromQDateTime(updatedAt) : Instant{};
  later(Duration::zero(), [this, id, behaviour = renderPageLoad(peekTime)] {
    container_->notifier(renderStateControllerProvider(id)).load(behaviour);
  });
}

RenderDetailView RenderDetailView::of(const RenderState& state, const QString& peekUid, bool video) {
  RenderDetailView out;
  const auto* n = state.as<render_state::NotSynced>();
  // Not synced without an error is still loading, so the body keeps its default.
  if (n && n->error) {
    out.body = RenderDetailKinds::Body::Error;
    out.errorMessage = QString::fromStdString(n->error->message);
  }
  const Render* r = state.dataOrNull();
  // The peek's uid stands in until the render itself is there.
  out.uid = r ? QString::fromStdString(r->uid) : peekUid;
  if (!r) return out;
  out.body = RenderDetailKinds::Body::Synced;
  // Only one of the two URLs is filled: the stream for a video, the full image for a still. A
  // missing artifact leaves it empty while the body is Synced.
  const std::optional<RenderArtifact> artifact = video ? r->streamArtifact() : r->imageViewArtifact();
  (video ? out.videoUrl : out.imageUrl) = artifact ? QString::fromStdString(artifact->downloadUrl) : QString();
  return out;
}

// Read from the peek, so the page knows its kind before the render is synced; a peek without the
// key counts as a still.
bool RenderDetailModel::isVideo() const {
  return peek_.toMap().value(QStringLiteral("renderTypeKey")).toString() == QLatin1String("VideoRenderType");
}

void RenderDetailModel::publish() {
  const QString peekUid = peek_.toMap().value(QStringLiteral("uid")).toString();
  if (replaceSnapshot(view_, RenderDetailView::of(state_, peekUid, isVideo()))) emit stateChanged();
}

}  // namespace vorlane

#include "moc_render_detail_model.cpp"
