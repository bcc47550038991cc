// The cloud jobs panel with 200 render job cards, offscreen, against the fake cloud in process:
// scrolled top to bottom at 48 px a frame. Reports the frame time (p50, p95), the cards built and
// the time per card built, the network-first loads the cards asked for, and the clock time until
// the last visible card synced after the scroll, with the cards' visibility reports gathered per
// 500 ms (coalesced) and acted on one by one (uncoalesced), in the same run.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "app/main.h"
#include "app/state/engine_container.h"
#include "app/state/me/me_controller.h"
#include "app/state/renders/render_state_controller.h"
#include "app/state/sse/sse_state_controller.h"
#include "app/ui/common/view_models/qml_module_types.h"
#include "app/ui/flatland/job_card_model.h"
#include "app/ui/flatland/processing_jobs_column_model.h"
#include "app/utils/logging.h"
#include "bench/support/bench_smoke.h"
#include "tests/support/account_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/service_config_fixture.h"
#include "tests/support/window_items.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

// More than the first page of 64 in a smoke run too.
const int kCards = bench::fullOrSmoke(200, 80);
// First of the consecutive ids, which run from 20000 to 20000 + kCards - 1. Render records and
// jobs are made from the same ids, so each job finds its record.
constexpr int kFirstRender = 20000;

// Builds the full record of a render still in progress. The modulo keeps rendered_frames in 0 to
// 47, below the total of 48: id 20000 gives 32, and id 20016 starts again at 0.
Json benchRender(int id) {
  return Json{
      {"id", id},
      {"uid", "rn_bench_" + std::to_string(id)},
      {"content_version", 1},
      {"render_type", {{"frame_start", 0}, {"frame_end", 47}, {"render_type_key", "VideoRenderType"}}},
      {"status", {{"rendered_frames", id % 48}, {"total_frames", 48}, {"status_type", "RenderingRenderStatus"}}},
      {"created_at", "2024-06-01T09:00:00.000Z"},
      {"updated_at", "2024-06-01T09:00:00.000Z"},
      {"take_id", 7002},
      {"artifacts", Json::array()},
      {"thumbnail_id", nullptr},
      {"scene_name", "Courtyard at Dusk"},
      {"renderer_settings",
       {{"render_resolution", "RenderResolution1080"}, {"render_frame_file_format", "PngRenderBatchFrameFormatType"}}},
      {"flow_consumed", 3.0},
      {"composable_version_content_version", 3},
      {"take_sequence_number", 3},
      {"take_name", nullptr},
      {"composable_version_id", 3101},
      {"aspect_ratio_as_fraction", 1.5},
      {"owner_id", 1001},
      {"render_duration_seconds", nullptr}};
}

// Builds the job whose card shows benchRender(id). The two are tied by the uid "rn_bench_<id>",
// and the peek repeats the record's id, dates, aspect ratio, frame counts and owner, so change
// both functions together.
Json benchJob(int id) {
  const std::string uid = "rn_bench_" + std::to_string(id);
  return Json{{"__typename", "Job"},
              {"uid", "job_" + uid},
              {"job_type",
               {{"__typename", "RenderJobType"},
                {"render_uid", uid},
                {"take_uid", "tk_courtyard_2"},
                {"render_peek",
                 {{"__typename", "RenderPeek"},
                  {"id", id},
                  {"uid", uid},
                  {"created_at", "2024-06-01T09:00:00.000Z"},
                  {"updated_at", "2024-06-01T09:00:00.000Z"},
                  {"thumbnail_download_url", nullptr},
                  {"thumbnail_download_expire", nullptr},
                  {"aspect_ratio_as_fraction", 1.5},
                  {"render_type_key", "VideoRenderType"},
                  {"render_duration_seconds", nullptr},
                  {"status",
                   {{"__typename", "RenderingRenderStatus"},
                    {"message", nullptr},
                    {"rendered_frames", id % 48},
                    {"total_frames", 48}}},
                  {"owner_id", 1001}}}}}};
}

// Each iteration builds its own fixture, container and view, scrolls the list to its end and then
// waits for the visible cards to sync. Results are added up per iteration and divided by the
// iteration count at the end.
void BM_ScrollJobCards(benchmark::State& state) {
  const bool coalesced = state.range(0) != 0;
  double pushes = 0, p50 = 0, p95 = 0, cardsBuilt = 0, eagerLoads = 0, msPerCard = 0, settleMs = 0, frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fakes::AccountFixture f;
    Json renders = Json::array(), jobs = Json::array();
    for (int i = 0; i < kCards; ++i) {
      renders.push_back(benchRender(kFirstRender + i));
      jobs.push_back(benchJob(kFirstRender + i));
    }
    // The cloud is filled before the container is made and the user signs in, so whatever they
    // load finds the full set.
    f.cloud->control(QStringLiteral("render-api/records"), Json{{"renders", renders}});
    f.cloud->setProcessingJobs(jobs);
    // The only place where the two runs differ: a zero interval stands for the uncoalesced case.
    const Duration interval = coalesced ? Duration(std::chrono::milliseconds(500)) : Duration::zero();
    std::unique_ptr<state::Container> c = f.makeContainer(
        {state::overrideWithValue(serviceConfigProvider, fakes::servicesWithGraphqlAt(f.cloud->baseUrl())),
         state::overrideWithValue(jobCardVisibilityIntervalProvider, interval)});
    f.signIn(fakes::kAdaFirebaseUid);
    c->notifier(meProvider).login();
    f.pumpUntil([&] { return c->read(meProvider).authenticatedOrNull() != nullptr; });
    // The event stream brings the records the cards ask the service to push.
    state::Subscription stream = c->listen(sseStateProvider, [](const SSEState&, const SSEState&) {});
    // The stream has to be connected before the view creates the first cards, since their synced
    // state depends on records pushed through it.
    f.pumpUntil([&] { return c->read(sseStateProvider).is<sse_state::Connected>(); });

    // Capture starts before the view exists, so the first screen of cards is counted too. The
    // count below matches the start of the bare message, so it needs both the message form and the
    // Fine level.
    const test::LogCapture cardLog({.logger = "job_render_card",
                                    .form = test::LogCapture::Form::message,
                                    .levels = {{"job_render_card", LogLevel::Fine}}});
    // Baselines for the request counts, taken before the first card can ask for anything. The
    // trailing slash tells "detail/" apart from "detail-ws/".
    const int detailsBefore = f.requests(QStringLiteral("/render-api/v2/renders/detail/"));
    const int pushesBefore = f.requests(QStringLiteral("/render-api/v2/renders/detail-ws/"));

    auto view = std::make_unique<QQuickView>();
    EngineContainer::attach(*view->engine(), *c);
    prepareEngine(*view->engine());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    setViewRoot(*view, "Vorlane.Flatland", "ProcessingJobsColumn");
    view->resize(420, 720);
    view->show();
    auto* column = qobject_cast<ProcessingJobsColumnModel*>(view->rootObject()->property("model").value<QObject*>());
    // Waits for the first page of 64 rows. As kCards is larger in both modes, the remaining rows
    // must arrive during the scroll.
    f.pumpUntil([&] { return column && column->feed() && column->feed()->rowCount() >= 64; });
    QQuickItem* list = fakes::findInWindow(view.get(), QStringLiteral("feedList"));
    if (!list) {
      // SkipWithError only marks the run as failed; the loop has to be left by hand.
      state.SkipWithError("no list");
      break;
    }
    std::vector<double> frameMs;
    state.ResumeTiming();
    QElapsedTimer total;
    total.start();
    // The step limit ends the loop if the rows never all arrive; 2000 steps cover at most 96000
    // px.
    for (int step = 0; step < 2000; ++step) {
      QElapsedTimer frame;
      frame.start();
      const double y = list->property("contentY").toDouble();
      const double end = list->property("contentHeight").toDouble() - list->height();
      // Reaching the bottom is not enough: until all rows are loaded, the loop keeps running
      // frames there so the next page can come in and move the end down.
      if (y >= end && column->feed()->rowCount() >= kCards) break;
      // Stops at the end without overshooting. Content shorter than the list gives a negative end,
      // for example 500 - 720 = -220, which is raised to 0.
      list->setProperty("contentY", std::min(y + 48, std::max(end, 0.0)));
      // Moves the fixture's clock, not real time, by one frame; 500 ms pass after 32 steps. The
      // frame timer measures real time.
      f.time->advance(16ms);
      QCoreApplication::processEvents();
      // The image is dropped; the grab is there to make the scene render within the measured
      // frame.
      view->grabWindow();
      frameMs.push_back(static_cast<double>(frame.nsecsElapsed()) / 1e6);
    }
    const double scrollMs = static_cast<double>(total.nsecsElapsed()) / 1e6;
    state.PauseTiming();

    // The clock time until every card on screen shows its synced render.
    const Instant before = f.time->now();
    // The check for an empty list is needed because all_of is true for no cards at all.
    auto visibleSynced = [&] {
      const auto cards = fakes::findAllInWindow(view.get(), QStringLiteral("jobRenderCard"));
      return !cards.empty() && std::all_of(cards.begin(), cards.end(), [](QQuickItem* card) {
        auto* m = qobject_cast<JobCardModel*>(card->property("model").value<QObject*>());
        return m && m->state().synced;
      });
    };
    f.pumpUntil(visibleSynced, 4000);
    settleMs +=
        static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(f.time->now() - before).count());

    std::sort(frameMs.begin(), frameMs.end());
    if (!frameMs.empty()) {
      // Indexes into the sorted times: 200 frames give p50 at index 100 and p95 at index 190. With
      // several iterations the counters hold the mean of these percentiles.
      p50 += frameMs[frameMs.size() / 2];
      p95 += frameMs[std::min(frameMs.size() - 1, frameMs.size() * 95 / 100)];
    }
    frames += static_cast<double>(frameMs.size());
    // Counts log lines, not distinct cards, from before the view was made until after the settling
    // wait.
    const auto built = static_cast<int>(
        std::count_if(cardLog.begin(), cardLog.end(), [](const std::string& l) { return l.starts_with("building "); }));
    cardsBuilt += built;
    // Scroll time over cards built, so 3000 ms and 150 cards give 20 ms; no cards give 0 instead
    // of a division by zero.
    msPerCard += built > 0 ? scrollMs / built : 0;
    eagerLoads += f.requests(QStringLiteral("/render-api/v2/renders/detail/")) - detailsBefore;
    pushes += f.requests(QStringLiteral("/render-api/v2/renders/detail-ws/")) - pushesBefore;
    // The view goes first, as its engine is attached to the container, then the subscription, and
    // the container last.
    view.reset();
    stream = {};
    c.reset();
    state.ResumeTiming();
  }
  // At least 1, so the divisions below hold even when no iteration was counted.
  const double runs = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["frame_p50_ms"] = p50 / runs;
  state.counters["frame_p95_ms"] = p95 / runs;
  state.counters["frames"] = frames / runs;
  state.counters["cards_built"] = cardsBuilt / runs;
  state.counters["ms_per_card_built"] = msPerCard / runs;
  state.counters["render_fetches"] = eagerLoads / runs;
  state.counters["render_pushes"] = pushes / runs;
  state.counters["visible_synced_after_ms"] = settleMs / runs;
}
BENCHMARK(BM_ScrollJobCards)->ArgName("coalesced")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must come before QGuiApplication is constructed, which is when Qt picks its platform plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
