#pragma once

// Once per run, 2 s after the main window first builds: ask the update feed for the newest build
// and hand the feed to the native updater only when that build is newer.

#include <QUrl>

#include <string>

#include <QCoro/QCoroTask>

#include "app/state/container.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/updater/app_cast.h"
#include "app/utils/json.h"

namespace vorlane {

// The update host (a setting).
extern const state::Provider<QUrl> updateHostProvider;

class AutoUpdaterController final : public state::StateHolder<bool> {
 protected:
  bool build() override;
};

QCoro::Task<> runUpdateCheck(state::Container& container);

extern const state::NotifierProvider<AutoUpdaterController> autoUpdateControllerProvider;

}  // namespace vorlane
