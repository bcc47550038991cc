/*
 * Joins a card of the renders list to two shared holders: the render's state, found by id, and a
 * hover flag, found by uid. The feed's row and the container can arrive in either order; bind()
 * waits for both, follows the two holders and schedules a load. State changes come back through
 * take(), which refreshes what QML reads and, for a deleted render, starts the row's departure
 * from the list. Thumbnail and duration come from the row and can show at once, while title, chips
 * and status wait for the synced render.
 */
#include "app/ui/renders/render_card_model.h"

#include <chrono>

#include "app/state/platform/clock_providers.h"
#include "app/state/renders/render_state_controller.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace render_card {
namespace {

Logger& log() { return Logger::get(kRenderCardLogger); }

}  // namespace
}  // namespace render_card

LoadBehaviour renderCardShowLoad(DataSource feedDataSource, Instant peekUpdatedAt) {
  return LoadBehaviour::websockets({.alwaysRefresh = false,
                                    .feedDataSource = feedDataSource,
                                    .peekUpdatedAt = peekUpdatedAt,
                                    .skipCacheSet = false,
                                    .minUpdatedAtDifference = std::chrono::seconds(5)});
}

// Asked for whenever the card scrolls back into view; the 900 s since the last load keep repeated
// scrolling from becoming repeated requests.
LoadBehaviour renderCardVisibleLoad(DataSource feedDataSource, Instant peekUpdatedAt) {
  return LoadBehaviour::networkFirstWebsocketEager({.feedDataSource = feedDataSource,
                                                    .peekUpdatedAt = peekUpdatedAt,
                                                    .skipCacheSet = false,
                                                    .minUpdatedAtDifference = std::chrono::seconds(5),
                                                    .minTimeSinceLoad = std::chrono::seconds(900),
                                                    .maxCacheAge = std::chrono::seconds(120)});
}

// Take 7 without a name gives "Render of Take 7".
QString renderCardTitle(const Render& render) {
  const QString take = render.takeName ? QString::fromStdString(*render.takeName)
                                       : QStringLiteral("Take ") + QString::number(render.takeSequenceNumber);
  return QStringLiteral("Render of ") + take;
}

QString renderResolutionChip(const RendererResolutionKey& resolution) {
  return QString::fromLatin1(resolution.map(
      [](const RendererResolution720&) { return "720p"; }, [](const RendererResolution1080&) { return "1080p"; },
      [](const RendererResolution2k&) { return "2K"; }, [](const RendererResolution4k&) { return "4K"; },
      [](const RendererResolutionUnknown&) { return "-"; }));
}

// A multilayer OpenEXR render at 4K of content version 3 gives "Multi-pass", "4K", "V3"; other
// file formats leave out the first chip.
QStringList renderCardChips(const Render& render) {
  QStringList chips;
  if (render.rendererSettings.renderFrameFileFormat.is<RendererFrameFileFormatOpenExrMultiplayer>()) {
    chips << QStringLiteral("Multi-pass");
  }
  chips << renderResolutionChip(render.rendererSettings.renderResolution);
  chips << QStringLiteral("V") + QString::number(render.composableVersionContentVersion);
  return chips;
}

RenderCardModel::RenderCardModel(QObject* parent) : ContainerViewModel(parent) {}
RenderCardModel::~RenderCardModel() = default;

void RenderCardModel::attach(state::Container&) { bind(); }

void RenderCardModel::setRow(const QVariant& row) {
  // A value that is not a RenderViewRow is ignored and the card keeps its present row.
  if (!row.canConvert<RenderViewRow>()) return;
  RenderViewRow next = row.value<RenderViewRow>();
  // Only the summary and its source matter to the card: a page landing again
  // changes neither.
  if (row_ && row_->result == next.result && row_->dataSource == next.dataSource) {
    // The row is stored all the same, because leave() hands the view the row held here; no signal
    // and no load follow.
    row_ = std::move(next);
    return;
  }
  row_ = std::move(next);
  emit rowChanged();
  bind();
}

void RenderCardModel::bind() {
  if (!container_ || !row_) return;
  const RenderPeek& peek = row_->result;
  render_card::log().fine("building RenderCard(r-" + peek.uid + ")");
  // The same render with a newer summary keeps its subscription and skips to the load below.
  if (boundId_ != peek.id) {
    boundId_ = peek.id;
    subscription_ =
        container_->listen(renderStateControllerProvider(peek.id),
                           [this](const RenderState& previous, const RenderState& next) { take(previous, next); });
    // Listening reports changes, so the present state is read as well: an already synced render
    // shows without waiting for its next change, and the former render's state is replaced.
    state_ = container_->read(renderStateControllerProvider(peek.id));
    emit stateChanged();
  }
  // Tracked apart from the id, since the hover holder is keyed by uid.
  if (hoverUid_ != peek.uid) {
    hoverUid_ = peek.uid;
    hoverSubscription_ = container_->listen(onHoverProvider(peek.uid), [this](const bool&, const bool& next) {
      render_card::log().fine(std::string("isHovering: ") + (next ? "true" : "false"));
      hovering_ = next;
      emit hoveringChanged();
    });
    hovering_ = container_->read(onHoverProvider(peek.uid));
    emit hoveringChanged();
  }
  // A new summary or source loads again, after the view is laid out.
  later(Duration::zero(), [this, id = peek.id, behaviour = renderCardShowLoad(row_->dataSource, peek.updatedAt)] {
    // Id and behaviour were copied when this was scheduled, so a row that changes in between does
    // not alter this load; the new row schedules its own.
    container_->notifier(renderStateControllerProvider(id)).load(behaviour);
  });
}

// Stores the state before signalling, because the getters QML calls in response read state_.
void RenderCardModel::take(const RenderState&, const RenderState& next) {
  state_ = next;
  emit stateChanged();
  if (renderStateIsDeleted(next) && row_ && container_) {
    // A deleted render's card lingers a second, then its row leaves.
    later(std::chrono::seconds(1), [this] { leave(); });
  }
}

QVariantMap RenderCardModel::peek() const {
  if (!row_) return {};
  const RenderPeek& p = row_->result;
  // QML numbers are doubles, so the id is exact up to 2^53.
  return {{QStringLiteral("id"), static_cast<double>(p.id)},
          {QStringLiteral("uid"), QString::fromStdString(p.uid)},
          {QStringLiteral("updatedAt"), p.updatedAt.toQDateTime()},
          {QStringLiteral("thumbnailUrl"), thumbnailUrl()},
          {QStringLiteral("aspectRatio"), p.aspectRatioAsFraction},
          {QStringLiteral("renderTypeKey"), QString::fromStdString(p.renderTypeKey)}};
}

// Empty until the render is synced, as the summary is not used for the title.
QString RenderCardModel::title() const {
  const Render* r = state_.dataOrNull();
  return r ? renderCardTitle(*r) : QString();
}

QStringList RenderCardModel::chips() const {
  const Render* r = state_.dataOrNull();
  return r ? renderCardChips(*r) : QStringList();
}

// False while the render is not synced, as well as for a render in another status.
bool RenderCardModel::completed() const {
  const Render* r = state_.dataOrNull();
  return r && r->status.is<DefaultRenderStatus>();
}

QString RenderCardModel::thumbnailUrl() const {
  return row_ && row_->result.thumbnailDownloadUrl ? QString::fromStdString(*row_->result.thumbnailDownloadUrl)
                                                   : QString();
}

// -1 stands for a summary without a duration, so 0 remains a real value.
int RenderCardModel::durationSeconds() const {
  return row_ && row_->result.renderDurationSeconds ? static_cast<int>(*row_->result.renderDurationSeconds) : -1;
}

// Writes to the shared holder and leaves hovering_ alone; the listener set up in bind() updates
// the field and signals. Before a row is bound there is no holder to write to and the call does
// nothing.
void RenderCardModel::setHovering(bool hovering) {
  if (!container_ || !hoverUid_) return;
  container_->notifier(onHoverProvider(*hoverUid_)).set(hovering);
}

void RenderCardModel::visibleFraction(double fraction) {
  // cameIntoView() is asked first so that it sees every fraction, even those reported before the
  // container or row is there.
  if (!shown_.cameIntoView(fraction) || !container_ || !row_) return;
  container_->notifier(renderStateControllerProvider(row_->result.id))
      .load(renderCardVisibleLoad(row_->dataSource, row_->result.updatedAt));
}

// Runs a second after the deletion, when the list's view may already be destroyed; the QPointer is
// then null.
void RenderCardModel::leave() {
  if (view_ && row_) view_->deleteRow(*row_);
}

// Passes the uids on as a set, so duplicates collapse; unlike leave(), it can remove rows other
// than this card's own.
void RenderCardModel::rendersDeleted(const QStringList& uids) {
  if (!view_) return;
  std::set<std::string> gone;
  for (const QString& uid : uids) gone.insert(uid.toStdString());
  view_->deleteRenders(gone);
}

}  // namespace vorlane

#include "moc_render_card_model.cpp"
