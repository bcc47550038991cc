// The renders list of the scene page in the main window, over the fake cloud on
// real HTTP: the take filter, the request of each list, the cards, the removal
// of deleted renders, the refresh on a grown completed take count and the
// render page a card opens.

#include <gtest/gtest.h>

#include <QColor>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "app/state/await_async.h"
#include "app/state/composables/composable_state_controller.h"
#include "app/state/graphql/graphql_providers.h"
#include "app/state/renders/render_state_controller.h"
#include "app/state/scene_detail/render_view_feed.h"
#include "app/state/scene_detail/scene_detail_providers.h"
#include "app/state/workspace/workspace_selector.h"
#include "app/ui/common/feeds/paged_feed_model.h"
#include "app/ui/renders/render_card_model.h"
#include "app/ui/renders/render_view_model.h"
#include "gql/renders/get_render_feed_peek.h"
#include "tests/app/ui/scene_detail/scene_page_fixture.h"

using namespace vorlane;

namespace {

using fake_cloud::Json;

// Pure rules of the list: its request, the filter's label, the refresh trigger,
// the card texts.
TEST(RenderViewRules, RequestNamesSceneWorkspaceAndTakeFilter) {
  // The takes are a std::set, so a filter reaches the request sorted whatever order it was picked
  // in: {"tk_b", "tk_a"} is expected as "tk_a,tk_b" in the id and as the same order in takeUids.
  // An empty set means no filter and must give nullopt, not an empty vector.
  struct Case {
    std::set<std::string> takes;
    std::optional<std::int64_t> workspace;
    std::string id;
    std::optional<std::vector<std::string>> takeUids;
  };
  // The expected id joins the scene uid, the workspace id or "null", and the take uids joined by
  // commas or "all". Scene c_1 in workspace 7 with take tk_a thus gives "render-view-c_1-7-tk_a".
  const Case cases[] = {
      {{}, std::nullopt, "render-view-c_1-null-all", std::nullopt},
      {{}, 501, "render-view-c_1-501-all", std::nullopt},
      {{"tk_b", "tk_a"}, std::nullopt, "render-view-c_1-null-tk_a,tk_b", std::vector<std::string>{"tk_a", "tk_b"}},
      {{"tk_a"}, 7, "render-view-c_1-7-tk_a", std::vector<std::string>{"tk_a"}},
  };
  for (const Case& c : cases) {
    const gql::RenderFeedRequest r = renderViewRequest("c_1", c.takes, c.workspace);
    // Adds the request's text to a failure of any expectation below, so the failing case can be
    // told from the others.
    SCOPED_TRACE(r.toString());
    EXPECT_EQ(r.requestId(), c.id);
    EXPECT_EQ(r.takeUids(), c.takeUids);
    EXPECT_EQ(r.workspaceId(), c.workspace);
    EXPECT_EQ(r.composableUid(), "c_1");
    EXPECT_EQ(r.statusTypes(), std::vector<gql::GRenderStatusType>{gql::GRenderStatusType::DefaultRenderStatus});
    EXPECT_EQ(r.renderTypes(), (std::vector<gql::GRenderTypeKey>{gql::GRenderTypeKey::StillRenderType,
                                                                 gql::GRenderTypeKey::VideoRenderType}));
    // The take filter travels in takeUids alone, even when it holds one take; the single takeUid
    // and the version stay unset.
    EXPECT_EQ(r.takeUid(), std::nullopt);
    EXPECT_EQ(r.composableVersionUid(), std::nullopt);
    EXPECT_EQ(r.ordering(), gql::GOrdering::descending);
  }
  // Two workspaces or two filters of one scene never share a request.
  EXPECT_FALSE(renderViewRequest("c_1", {}, 1) == renderViewRequest("c_1", {}, 2));
  // Same scene and workspace, different take: the filter by itself has to keep two requests
  // unequal.
  EXPECT_FALSE(renderViewRequest("c_1", {"a"}, 1) == renderViewRequest("c_1", {"b"}, 1));
  EXPECT_FALSE(renderViewRequest("c_1", {}, 1) == renderViewRequest("c_2", {}, 1));
}

// Growth is judged from two successive states of a scene and answers with the old and new counts.
// Going from 2 to 3 gives (2, 3), while an equal or falling count gives nothing, and neither does
// a previous state that had no data.
TEST(RenderViewRules, FilterLabelAndCompletedTakeGrowth) {
  EXPECT_EQ(takeFilterLabel(1), "1 Takes Selected");
  EXPECT_EQ(takeFilterLabel(2), "2 Takes Selected");

  // Builds synced states that differ in the completed take count alone, so nothing else can
  // account for the result.
  const auto scene = [](std::int64_t completed) {
    Composable c;
    c.id = 301;
    c.completedTakeCount = completed;
    return ComposableState::synced(c, LoadSource::network(), Instant());
  };
  EXPECT_EQ(completedTakeGrowth(scene(2), scene(3)), std::make_optional(std::pair<std::int64_t, std::int64_t>(2, 3)));
  EXPECT_EQ(completedTakeGrowth(scene(3), scene(3)), std::nullopt);
  EXPECT_EQ(completedTakeGrowth(scene(3), scene(2)), std::nullopt);
  EXPECT_EQ(completedTakeGrowth(ComposableState::notSynced(), scene(3)), std::nullopt) << "a first load is no growth";
}

TEST(RenderViewRules, CardTitleAndChips) {
  // A missing take name falls back to "Take" and the sequence number, but an empty name counts as
  // a name and leaves "Render of " with its trailing space. The chips come in a fixed order: the
  // pass chip if there is one, the resolution, then the version.
  struct Case {
    std::optional<std::string> takeName;
    std::int64_t sequence;
    RendererResolutionKey resolution;
    RendererFrameFileFormat format;
    std::int64_t version;
    QString title;
    QStringList chips;
  };
  // Of the formats tried here, just the multilayer EXR one adds "Multi-pass"; plain EXR, PNG and
  // unknown add no chip. An unknown resolution still takes its place as "-", so the last case has
  // two chips, "-" and "V0".
  const Case cases[] = {
      {std::nullopt,
       4,
       RendererResolutionKey::renderResolution4k(),
       RendererFrameFileFormat::openExrMultiplayer(),
       3,
       "Render of Take 4",
       {"Multi-pass", "4K", "V3"}},
      {"Fountain",
       10,
       RendererResolutionKey::renderResolution1080(),
       RendererFrameFileFormat::png(),
       2,
       "Render of Fountain",
       {"1080p", "V2"}},
      {std::nullopt,
       3,
       RendererResolutionKey::renderResolution720(),
       RendererFrameFileFormat::openExr(),
       1,
       "Render of Take 3",
       {"720p", "V1"}},
      {"",
       5,
       RendererResolutionKey::renderResolution2k(),
       RendererFrameFileFormat::png(),
       12,
       "Render of ",
       {"2K", "V12"}},
      {std::nullopt,
       6,
       RendererResolutionKey::unknown(),
       RendererFrameFileFormat::unknown(),
       0,
       "Render of Take 6",
       {"-", "V0"}},
  };
  for (const Case& c : cases) {
    Render r;
    r.takeName = c.takeName;
    r.takeSequenceNumber = c.sequence;
    r.rendererSettings.renderResolution = c.resolution;
    r.rendererSettings.renderFrameFileFormat = c.format;
    r.composableVersionContentVersion = c.version;
    EXPECT_EQ(renderCardTitle(r), c.title);
    EXPECT_EQ(renderCardChips(r), c.chips);
  }
}

// The id and the uid name the same scene: state holders are looked up by the id, while request ids
// and the feed filter use the uid.
constexpr int kCourtyard = 301;
const QString kCourtyardUid = QStringLiteral("c_courtyard_dusk");

// A JPG of one colour with a band across it, as a render's thumbnail.
QByteArray thumbnailBytes(QColor colour) {
  // 320 by 180 is 16:9, matching the aspect ratio that serve() puts in the record.
  QImage image(320, 180, QImage::Format_RGB32);
  image.fill(colour);
  QPainter p(&image);
  p.fillRect(0, 120, 320, 30, colour.lighter(160));
  // Painting has to be finished before the image is saved below.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // The buffer writes straight into bytes and must be open for writing before the image is encoded
  // into it.
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return bytes;
}

// Adds known renders to the scene page fixture, plus helpers that look the view and its models up
// afresh on each call. The list is rebuilt as pages open and close, so a test should ask the
// helpers again after navigating and not keep their pointers.
struct RenderViewScreens : test::ScenePageFixture {
  void SetUp() override {
    test::ScenePageFixture::SetUp();
    // A fatal assertion in the base SetUp returns from that function only, so without this check
    // the seeding would go on with a half-built fixture.
    if (HasFatalFailure()) return;
    // A fourth take of the courtyard, without a name, and five finished renders
    // of its takes.
    Json take = e.f.cloud->seededTake(7003);
    // The copy of a seeded take gets its own id, uid and sequence number, so it is stored beside
    // the original. Its null name makes its renders' titles fall back to "Take 4".
    take["id"] = 7005;
    take["uid"] = "tk_courtyard_4";
    take["sequence_number"] = 4;
    take["take_name"] = nullptr;
    take["status"] = Json{{"status_type", "DefaultTakeStatus"}, {"message", nullptr}};
    ASSERT_TRUE(e.f.cloud->control("render-api/records", Json{{"takes", Json::array({take})}}).value("ok", false));
    // The last argument is the minute of creation. It falls from 5 to 1 over these calls, so the
    // newest-first list shows the renders in the order they are served here, which is the order of
    // kAll.
    serve(9201, "rv_take4", 7005, 4, nullptr, "RenderResolution4k", "OpenExrMultilayerRenderBatchFrameFormatType", 3,
          false, QColor(0x2B, 0x5C, 0x8A), 5);
    serve(9202, "rv_fountain", 7001, 10, "Fountain", "RenderResolution1080", "PngRenderBatchFrameFormatType", 2, true,
          QColor(0x8A, 0x5C, 0x2B), 4);
    serve(9203, "rv_video_720", 7002, 3, nullptr, "RenderResolution720", "PngRenderBatchFrameFormatType", 1, true,
          QColor(0x3C, 0x7A, 0x4A), 3);
    serve(9204, "rv_video_2k", 7002, 3, nullptr, "RenderResolution2k", "OpenExrRenderBatchFrameFormatType", 3, false,
          QColor(0x6A, 0x3C, 0x7A), 2);
    serve(9205, "rv_take4_old", 7005, 4, nullptr, "UnknownRendererResolution", "PngRenderBatchFrameFormatType", 1,
          false, QColor(0x7A, 0x7A, 0x3C), 1);
  }

  // Stores a thumbnail and publishes one finished render that points to it. The take is given
  // twice, as takeId for the filter and as sequence and takeName for the card's title, and the two
  // must describe the same take. A nullptr name becomes JSON null.
  void serve(std::int64_t id, const char* uid, std::int64_t takeId, std::int64_t sequence, Json takeName,
             const char* resolution, const char* format, std::int64_t version, bool video, QColor colour, int minute) {
    const QString key = QStringLiteral("renders/rv/%1/thumbnail.jpg").arg(id);
    e.f.cloud->storeFile(key, thumbnailBytes(colour));
    char time[32];
    // Minute 3 gives "2025-11-07T10:03:00.000Z", 24 characters, which fits the buffer with its
    // terminator. The render page test expects this very time for render 9203.
    std::snprintf(time, sizeof time, "2025-11-07T10:%02d:00.000Z", minute);
    Json r = {
        {"id", id},
        {"uid", uid},
        {"content_version", 1},
        {"render_type", video ? Json{{"frame_start", 0}, {"frame_end", 29}, {"render_type_key", "VideoRenderType"}}
                              : Json{{"frame_index", 0}, {"render_type_key", "StillRenderType"}}},
        {"status", {{"status_type", "DefaultRenderStatus"}, {"message", nullptr}}},
        {"created_at", time},
        {"updated_at", time},
        {"take_id", takeId},
        {"artifacts", Json::array({{{"download_url", e.f.cloud->signedDownloadUrl(key).toStdString()},
                                    {"download_expire", "2030-01-01T00:00:00.000Z"},
                                    {"checksum", ""},
                                    {"artifact_type", {{"type_key", "ThumbnailRenderArtifactType"}}}}})},
        {"thumbnail_id", nullptr},
        {"scene_name", "Courtyard at Dusk"},
        {"renderer_settings", {{"render_resolution", resolution}, {"render_frame_file_format", format}}},
        {"flow_consumed", 4.0},
        {"composable_version_content_version", version},
        {"take_sequence_number", sequence},
        {"take_name", takeName},
        {"composable_version_id", 3101},
        {"aspect_ratio_as_fraction", 1.7777777777777777},
        {"owner_id", 1001},
        {"render_duration_seconds", video ? Json(75) : Json(nullptr)}};
    // A failure here leaves serve() only, and SetUp goes on to its next call, but GoogleTest does
    // not run the test body after a fatal failure in SetUp.
    ASSERT_TRUE(e.f.cloud->control("render-api/records", Json{{"renders", Json::array({r})}}).value("ok", false));
  }

  // Goes through the tab as a user would and returns once the view has its model, which may be
  // before any row has arrived. Its assertions end this helper, not the calling test, so callers
  // wait for rows or the empty view themselves.
  void openRenders(int id = kCourtyard, const QString& uid = kCourtyardUid) {
    openScene(id, uid);
    ASSERT_TRUE(until([&] { return find("tab_renders") != nullptr; }));
    click(find("tab_renders"));
    ASSERT_TRUE(until([&] { return model() != nullptr; }));
  }
  // Null while the renders view is not on screen, for instance on the Takes tab or after going
  // back.
  RenderViewModel* model() {
    QQuickItem* v = find("rendersView");
    return v ? qobject_cast<RenderViewModel*>(v->property("model").value<QObject*>()) : nullptr;
  }
  PagedFeedModel* feed() { return model() ? model()->feed() : nullptr; }
  // The render uids of the list's rows, in order.
  QStringList uids() {
    // Without a view the result is empty, just as for a list without rows. Where the difference
    // matters, check for "emptyRenders" too.
    QStringList out;
    PagedFeedModel* m = feed();
    for (int i = 0; m && i < m->rowCount(); ++i) out << m->data(m->index(i), RenderViewModel::UidRole).toString();
    return out;
  }
  // Needs a feed that already has row i, as nothing is checked here; call it after the list has
  // settled on its rows.
  RenderViewRow row(int i) { return feed()->data(feed()->index(i), RenderViewModel::RowRole).value<RenderViewRow>(); }
  // Waits for the exact rows in order and for loading to end. If the expected rows are already on
  // show this can hold before a reload has begun, so a refresh test must first wait for the
  // request itself.
  bool settledOn(const QStringList& expected) {
    return until([&] { return feed() && !feed()->loading() && uids() == expected; });
  }
  // Every card shown synced, so their texts are in.
  bool cardsSynced() {
    // Compares the synced cards found in the window with the feed's row count. An empty list never
    // satisfies it, and neither does one with a card still loading.
    return until([&] {
      const auto cards = fakes::findAllInWindow(view.get(), "syncedRenderCard");
      return !cards.empty() && static_cast<int>(cards.size()) == feed()->rowCount();
    });
  }
  // Sets the shared selection directly, in place of clicks on the Takes tab, and gives the view
  // some turns to react.
  void selectTakes(std::set<std::string> uids) {
    e.c->notifier(selectedTakeCardsProvider).set(std::move(uids));
    pump(10);
  }
  QString chipLabel() {
    QQuickItem* label = find("filterLabel");
    return label ? label->property("text").toString() : QString();
  }
  // Returns an empty list when the card is not found, so compare with the exact chips expected.
  QStringList chipsOf(const QString& uid) {
    QStringList out;
    QQuickItem* card = find("renderCard_" + uid);
    if (!card) return out;
    auto* m = qobject_cast<RenderCardModel*>(card->property("model").value<QObject*>());
    return m ? m->chips() : out;
  }
  QString titleOf(const QString& uid) {
    QQuickItem* card = find("renderCard_" + uid);
    auto* m = card ? qobject_cast<RenderCardModel*>(card->property("model").value<QObject*>()) : nullptr;
    return m ? m->title() : QString();
  }
  // The cached first page of the list's present request.
  QStringList cachedFirstPage() {
    // The cache is read with the request stored in the first row, so the key is the one that row
    // was loaded under, with its filter and workspace. The list therefore needs at least one row.
    auto cache = fakes::runTask(state::awaitData(*e.c, cacheProvider));
    const RenderViewRow first = row(0);
    auto data =
        std::dynamic_pointer_cast<const gql::GGetRenderFeedPeekData>(cache->readQuery(*first.operationRequest.request));
    QStringList out;
    // A cache miss gives this marker, so it cannot pass for a cached page without renders.
    if (!data) return {"<none>"};
    for (const auto& item : data->getRenderPeekFeed()) out << QString::fromStdString(item.uid());
    return out;
  }
  // What the list is doing, for failure messages.
  std::string describe() {
    if (!model()) return "no renders view";
    PagedFeedModel* m = feed();
    return "request " + model()->requestId().toStdString() + ", status " +
           (m ? std::to_string(static_cast<int>(m->status())) + " error '" + m->error().toStdString() + "'" : "none") +
           ", rows " + uids().join(",").toStdString() + ", " + std::to_string(feedRequests()) + " requests" + paths();
  }
  std::string paths() {
    std::string out;
    for (const auto& r : e.f.cloud->requests()) out += " " + r.path.toStdString() + "#" + r.operationName;
    return out;
  }
  // Counts the feed requests recorded so far, so tests compare it with an earlier reading and not
  // with a fixed number.
  int feedRequests() { return static_cast<int>(e.f.cloud->graphqlRequests("GetRenderFeedPeek").size()); }
  // The variables of the latest feed request as the service received them, or a null value if none
  // was sent.
  Json lastFeedVariables() {
    const auto sent = e.f.cloud->graphqlRequests("GetRenderFeedPeek");
    return sent.isEmpty() ? Json() : Json::parse(sent.back().body.toStdString())["variables"];
  }
};

// The five served renders, newest first, as the unfiltered list shows them.
const QStringList kAll = {"rv_take4", "rv_fountain", "rv_video_720", "rv_video_2k", "rv_take4_old"};

// Follows one selection through the list: no filter, two takes, the chip's removal, then one take.
// At each step it compares the rows, and at most steps also what was sent or what the chip says.
TEST_F(RenderViewScreens, TheTakeFilterNarrowsTheListAndItsChipClearsIt) {
  openRenders();
  ASSERT_TRUE(settledOn(kAll)) << describe();
  ASSERT_TRUE(cardsSynced());
  EXPECT_FALSE(find("renderFilterBar"));
  EXPECT_EQ(titleOf("rv_take4"), "Render of Take 4");
  EXPECT_EQ(chipsOf("rv_take4"), (QStringList{"Multi-pass", "4K", "V3"}));
  EXPECT_EQ(titleOf("rv_fountain"), "Render of Fountain");
  EXPECT_EQ(chipsOf("rv_fountain"), (QStringList{"1080p", "V2"}));
  EXPECT_EQ(chipsOf("rv_take4_old"), (QStringList{"-", "V1"}));
  EXPECT_EQ(model()->requestId(), "render-view-c_courtyard_dusk-null-all");
  // A page's id is the list's id followed by its skip and limit, here 0 and 64.
  EXPECT_EQ(row(0).operationRequest.requestId, "render-view-c_courtyard_dusk-null-all-0-64");
  const Json sent = lastFeedVariables();
  EXPECT_EQ(sent["limit"], 64);
  EXPECT_EQ(sent["feed_filter_in"]["composable_uid"], "c_courtyard_dusk");
  // Without a selection the key is left out altogether, not sent as null or as an empty list.
  EXPECT_FALSE(sent["feed_filter_in"].contains("take_uids"));
  ASSERT_TRUE(until([&] { return fakes::findAllInWindow(view.get(), "renderThumbnail").size() == 5; }));
  {
    // The thumbnail's corners are rounded off: the corner pixel is the card behind it.
    QQuickItem* thumb = fakes::findAllInWindow(view.get(), "renderThumbnail").front();
    // Pixels are sampled below, so the image must be in and its placeholder fully faded out first.
    ASSERT_TRUE(until(
        [&] { return thumb->property("status").toInt() == 2 && thumb->property("placeholderOpacity").toReal() == 0; }));
    pump(40);
    const QImage shot = view->grabWindow();
    // Maps a point of the thumbnail to the window and reads that pixel of the grab, which takes
    // one scene unit for one image pixel.
    auto at = [&](qreal x, qreal y) { return QColor(shot.pixel(thumb->mapToScene(QPointF(x, y)).toPoint())); };
    // Four units left of the thumbnail lies the card's own background, the reference colour for
    // the corners.
    const QColor card = at(-4, thumb->height() / 2);
    EXPECT_NE(at(thumb->width() / 2, thumb->height() / 2), card) << "the thumbnail is drawn";
    EXPECT_EQ(at(0.5, 0.5), card);
    EXPECT_EQ(at(thumb->width() - 1, thumb->height() - 1), card);
    EXPECT_NE(at(thumb->width() / 2, 1), card) << "the edge between the corners is the image";
  }
  shot("scenepage_renders");

  // Two takes selected in "Takes": only their renders, under the chip.
  selectTakes({"tk_courtyard_1", "tk_courtyard_4"});
  // tk_courtyard_1 is the take of rv_fountain and tk_courtyard_4 that of both rv_take4 renders, so
  // the two video renders of tk_courtyard_2 drop out and the order stays newest first.
  ASSERT_TRUE(settledOn({"rv_take4", "rv_fountain", "rv_take4_old"})) << uids().join(",").toStdString();
  EXPECT_EQ(chipLabel(), "2 Takes Selected");
  EXPECT_EQ(lastFeedVariables()["feed_filter_in"]["take_uids"], Json({"tk_courtyard_1", "tk_courtyard_4"}));
  EXPECT_EQ(model()->requestId(), "render-view-c_courtyard_dusk-null-tk_courtyard_1,tk_courtyard_4");
  ASSERT_TRUE(cardsSynced());
  shot("scenepage_renders_filtered");

  // Removing the chip: every render again, and no take selected anywhere.
  click(find("removeFilter"));
  ASSERT_TRUE(settledOn(kAll)) << describe();
  // The chip clears the shared selection itself, so the Takes tab loses it as well.
  EXPECT_TRUE(e.c->read(selectedTakeCardsProvider).empty());
  EXPECT_FALSE(find("renderFilterBar"));

  // One take: no singular form.
  selectTakes({"tk_courtyard_2"});
  ASSERT_TRUE(settledOn({"rv_video_720", "rv_video_2k"}));
  EXPECT_EQ(chipLabel(), "1 Takes Selected");
}

// A page still in flight for the list of one filter or workspace never lands in
// another's.
TEST_F(RenderViewScreens, AnAnswerInFlightStaysWithItsOwnList) {
  // Set before the list opens so that its first request is the one held; the count of 1 lets the
  // filtered request after it through.
  e.f.cloud->holdNext("/graphql#GetRenderFeedPeek", 1);
  openRenders();
  // The unfiltered request must have reached the service before the filter changes, or the hold
  // could catch the filtered one instead.
  ASSERT_TRUE(until([&] { return e.f.cloud->heldCount() == 1; }));
  EXPECT_TRUE(uids().isEmpty());
  selectTakes({"tk_courtyard_2"});
  ASSERT_TRUE(settledOn({"rv_video_720", "rv_video_2k"}));
  // The held page of every render comes back now. Where it must not land has no moment to wait
  // for: a slow machine can only miss the fault here, never fail.
  ASSERT_EQ(e.f.cloud->releaseHeld(), 1);
  pump(400);
  EXPECT_EQ(uids(), (QStringList{"rv_video_720", "rv_video_2k"}));
  EXPECT_EQ(row(0).operationRequest.requestId, "render-view-c_courtyard_dusk-null-tk_courtyard_2-0-64");

  // Another workspace while the page of this one is delayed: its own (empty)
  // list stays.
  selectTakes({});
  ASSERT_TRUE(settledOn(kAll)) << describe();
  // Holds the next page, the one for workspace 501, while that of 777 is answered at once.
  e.f.cloud->holdNext("/graphql#GetRenderFeedPeek", 1);
  e.c->notifier(workspaceSelectorProvider).select(WorkspaceBase{.id = 501, .uid = "ws_501", .name = "Studio"});
  // As above, the switch to 777 waits until the request for 501 is the one held.
  ASSERT_TRUE(until([&] { return e.f.cloud->heldCount() == 1; }));
  e.c->notifier(workspaceSelectorProvider).select(WorkspaceBase{.id = 777, .uid = "ws_777", .name = "Elsewhere"});
  ASSERT_TRUE(until([&] { return find("emptyRenders") != nullptr; }));
  EXPECT_EQ(model()->requestId(), "render-view-c_courtyard_dusk-777-all");
  ASSERT_EQ(e.f.cloud->releaseHeld(), 1);
  pump(400);
  // The released page belongs to 501, which has all five renders as the last step shows, so any
  // row here would have come from the wrong list.
  EXPECT_TRUE(uids().isEmpty());
  EXPECT_TRUE(find("emptyRenders"));
  e.c->notifier(workspaceSelectorProvider).select(WorkspaceBase{.id = 501, .uid = "ws_501", .name = "Studio"});
  ASSERT_TRUE(settledOn(kAll)) << "the courtyard is in workspace 501";
}

// Covers two ways a render goes: deleted from its own menu, where the card leaves at once, and
// found deleted on a fetch, where it lingers first. Both must also leave the cached page, or
// reopening would bring them back.
TEST_F(RenderViewScreens, DeletedRendersLeaveAndStayGone) {
  openRenders();
  ASSERT_TRUE(settledOn(kAll)) << describe();
  ASSERT_TRUE(cardsSynced());

  // From its menu: the card leaves as soon as the service has deleted it.
  QQuickItem* card = find("renderCard_rv_fountain");
  ASSERT_TRUE(card);
  ASSERT_TRUE(fakes::nextFrameDrawn(view.get()));  // pressed where the card is drawn
  QTest::mouseClick(view.get(), Qt::RightButton, {}, card->mapToScene(QPointF(200, 45)).toPoint());
  ASSERT_TRUE(until([&] { return find("menuItem_delete") != nullptr; }));
  click(find("menuItem_delete"));
  ASSERT_TRUE(until([&] { return find("confirmButton") != nullptr; }));
  click(find("confirmButton"));
  ASSERT_TRUE(until([&] { return !uids().contains("rv_fountain"); }));
  EXPECT_EQ(uids(), (QStringList{"rv_take4", "rv_video_720", "rv_video_2k", "rv_take4_old"}));
  EXPECT_FALSE(cachedFirstPage().contains("rv_fountain")) << cachedFirstPage().join(",").toStdString();

  // Elsewhere: the render's holder learns it is deleted; its card stays a
  // moment, then leaves.
  ASSERT_TRUE(
      e.f.cloud
          ->control("render-api/update",
                    Json{{"render_id", 9203},
                         {"diff", {{"status", {{"status_type", "DeletedRenderStatus"}, {"message", nullptr}}}}}})
          .value("ok", false));
  // Run to its end, so the holder already knows of the deletion when the lingering time is
  // checked.
  fakes::runTask(e.c->notifier(renderStateControllerProvider(9203)).fetchLatestData());
  ASSERT_TRUE(renderStateIsDeleted(e.c->read(renderStateControllerProvider(9203))));
  pump(100);  // half a second
  EXPECT_TRUE(uids().contains("rv_video_720")) << "a deleted render lingers about a second";
  ASSERT_TRUE(until([&] { return !uids().contains("rv_video_720"); }, 200));
  EXPECT_EQ(cachedFirstPage(), (QStringList{"rv_take4", "rv_video_2k", "rv_take4_old"}));

  // Reopened while the service is slow: the cached first page shows, without
  // either of them.
  back();
  // Both requests are held before the page reopens, so the rows that appear can come from the
  // cache only.
  e.f.cloud->holdNext("/graphql#GetRenderFeedPeek", 2);
  openRenders();
  ASSERT_TRUE(until([&] { return !uids().isEmpty(); }));
  EXPECT_EQ(uids(), (QStringList{"rv_take4", "rv_video_2k", "rv_take4_old"}));
  // Removes what is left of the hold first, so that requests sent after the release are not caught
  // by it.
  e.f.cloud->clearFaults();
  e.f.cloud->releaseHeld();
  ASSERT_TRUE(settledOn({"rv_take4", "rv_video_2k", "rv_take4_old"}));
}

TEST_F(RenderViewScreens, AGrownCompletedTakeCountRefreshesThePage) {
  openRenders();
  ASSERT_TRUE(settledOn(kAll)) << describe();
  // The update below dereferences the scene's data, so it has to be loaded first.
  ASSERT_TRUE(until([&] { return e.c->read(composableStateControllerProvider(kCourtyard)).dataOrNull() != nullptr; }));
  auto& scene = e.c->notifier(composableStateControllerProvider(kCourtyard));
  // Publishes a copy of the scene as it stands with a new count and a later updatedAt. The seconds
  // are added to the time then held, so each update is newer than the one before.
  const auto update = [&](std::int64_t completed, int seconds) {
    Composable c = *e.c->read(composableStateControllerProvider(kCourtyard)).dataOrNull();
    c.completedTakeCount = completed;
    c.updatedAt = c.updatedAt + std::chrono::seconds(seconds);
    scene.fullUpdate(c);
    pump(20);
  };
  // Brings the count to a known 2 before the baseline is read, so the test does not rest on the
  // seeded count.
  update(2, 1);
  const int before = feedRequests();
  update(2, 2);
  EXPECT_EQ(feedRequests(), before) << "the same count refreshes nothing";
  update(3, 3);
  // From 2 to 3 must cause one request. Waiting for it also keeps the row check below from passing
  // on the rows shown before the refresh.
  ASSERT_TRUE(until([&] { return feedRequests() == before + 1; }));
  // The refresh starts again from the first page.
  EXPECT_EQ(lastFeedVariables()["skip"], 0);
  EXPECT_EQ(lastFeedVariables()["limit"], 64);
  ASSERT_TRUE(settledOn(kAll)) << describe();
}

TEST_F(RenderViewScreens, ACardOpensItsRenderPage) {
  openRenders();
  ASSERT_TRUE(settledOn(kAll)) << describe();
  ASSERT_TRUE(cardsSynced());
  QQuickItem* card = find("renderCard_rv_video_720");
  ASSERT_TRUE(card);
  click(card);
  settleNavigation();
  // The main window is depth 1, the scene page 2 and the render page 3.
  ASSERT_EQ(depth(), 3);
  QQuickItem* page = find("renderDetail");
  ASSERT_TRUE(page);
  // The page is handed what the list knew of the render; the values checked are those serve() gave
  // for 9203.
  const QVariantMap peek = page->property("peek").toMap();
  EXPECT_EQ(peek.value("id").toLongLong(), 9203);
  EXPECT_EQ(peek.value("uid").toString(), "rv_video_720");
  EXPECT_EQ(peek.value("renderTypeKey").toString(), "VideoRenderType");
  EXPECT_NEAR(peek.value("aspectRatio").toDouble(), 16.0 / 9, 1e-9);
  // A signed address may hold more than the storage key, so just the key is looked for.
  EXPECT_TRUE(peek.value("thumbnailUrl").toString().contains("renders/rv/9203/thumbnail.jpg"));
  EXPECT_EQ(peek.value("updatedAt").toDateTime(), QDateTime::fromString("2025-11-07T10:03:00.000Z", Qt::ISODateWithMs));
  click(find("renderDetailBack"));
  settleNavigation();
  EXPECT_EQ(depth(), 2);
  EXPECT_TRUE(find("rendersView"));
}

TEST_F(RenderViewScreens, ASceneWithoutRendersShowsTheEmptyView) {
  // The renders served in SetUp belong to takes of the courtyard, so this other scene's list comes
  // back empty.
  openRenders(302, QStringLiteral("c_stone_hall"));
  ASSERT_TRUE(until([&] { return find("emptyRenders") != nullptr; })) << describe();
  EXPECT_EQ(find("emptyRendersTitle")->property("text").toString(), "No Renders");
  EXPECT_EQ(find("emptyRendersLine")->property("text").toString(), "Your renders will appear here.");
  shot("scenepage_renders_empty");
}

}  // namespace
