#pragma once

// A render created through the render service becomes a cloud job: it joins the processing jobs
// (a jobs snapshot goes out), its take counts it (the take's partial update goes out), the wallet pays its price
// (`renderCredits`, render_pricing.h, set on the record as it is created), and it moves through its stages, queued,
// preparing, rendering (half its frames), packaging, done, on the fake's own clock: every `stageIntervalMs` when that
// is 0 or more, otherwise only through the control call. Done, it carries the files of a finished seeded render of its
// kind, copied under its own id, and its full record goes out.
//
// Control: "renders/advance" {render_id} moves the render one stage on; answers {status}.

#include <QObject>

#include <functional>
#include <optional>
#include <string>

#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/event_gateway.h"
#include "tools/fake_cloud/http_server.h"

namespace vorlane::fake_cloud {

class RenderJobs {
 public:
  using Sign = std::function<std::string(const std::string& key, qint64 validSeconds)>;

  RenderJobs(CloudCore& core, EventGateway& gateway, Sign sign, QObject* timerContext)
      : core_(core), gateway_(gateway), sign_(std::move(sign)), timerContext_(timerContext) {}

  void setStageInterval(int ms) { stageIntervalMs_ = ms; }
  // Told after each stage the clock moves a render on.
  void setChanged(std::function<void()> changed) { changed_ = std::move(changed); }

  // The render the service has just created and answered with.
  void started(const Json& render);
  // Moves the render one stage on; its new status, or nullopt when it is unknown or not in flight.
  std::optional<Json> advance(qint64 renderId);

  std::optional<HttpResponse> control(const QString& action, const Json& body);

 private:
  void schedule(qint64 renderId);
  void finish(Json& render);

  CloudCore& core_;
  EventGateway& gateway_;
  Sign sign_;
  QObject* timerContext_;
  int stageIntervalMs_ = -1;
  std::function<void()> changed_;
};

}  // namespace vorlane::fake_cloud
