#pragma once

// The records behind the seeded jobs, and a control that moves a job on.
//
// jobs.json's "job_renders" are the renders its render jobs name, held beside the seeded ones so
// that their detail can be fetched. "jobs/status" {uid, status, push?, snapshot?} gives the take or render of
// that uid (a job's take_uid or render_uid) a new status in the service's record JSON
// ({"status_type": "DefaultRenderStatus", ...}): the held record and the job's peek change, a job
// no longer in flight leaves the processing jobs (a failed or cancelled one stays in the feed),
// and unless push is false the record's partial update goes out, then (unless snapshot is false)
// a jobs snapshot.

#include <optional>

#include <QString>

#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/event_gateway.h"
#include "tools/fake_cloud/http_server.h"

namespace vorlane::fake_cloud {

bool seedJobRecords(CloudState& state, const QString& dataDir, QString* error);

std::optional<HttpResponse> jobStatusControl(CloudCore& core, EventGateway& gateway, const QString& action,
                                             const Json& body);

// A take job still in flight whose take has been processed meanwhile ends, as the service ends
// it: the job moves on with the take's own status and the change goes out as "jobs/status" sends
// it. Returns how many jobs ended.
int settleTakeJobs(CloudCore& core, EventGateway& gateway);

}  // namespace vorlane::fake_cloud
