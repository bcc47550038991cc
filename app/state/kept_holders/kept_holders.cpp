/*
 * Turns one fixed list of providers into two results: their plain handles, and the live
 * subscriptions that hold them in a container. Both functions walk the same list, so they agree on
 * the order, and a provider added to the list reaches both.
 */
#include "app/state/kept_holders/kept_holders.h"

#include "app/state/app_links/app_links_controller.h"
#include "app/state/asset_unpacker/asset_unpacker_controller.h"
#include "app/state/blender_executable/blender_executable_controller.h"
#include "app/state/blender_executable/vorlane_asset_prep_plugin/vorlane_asset_prep_controller.h"
#include "app/state/blender_executable/vorlane_link_plugin/vorlane_link_controller.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/http_connection/plugin_controller.h"
#include "app/state/scene_location/scene_location_controller.h"
#include "app/state/settings/local_settings_controller.h"
#include "app/state/sse/sse_state_controller.h"
#include "app/state/storage/file_cleanup_controller.h"
#include "app/state/storage/storage_repository_provider.h"
#include "app/utils/async.h"

namespace vorlane {

namespace kept_holders {
namespace {

// A kept holder's handle, with how to listen to it (listening keeps it built).
struct Keep {
  const state::ProviderBase* handle;
  state::Subscription (*observe)(state::Container&);
};
// P is a template argument rather than a captured value, so the lambda captures nothing and
// converts to the plain function pointer in `observe`. The lambda also keeps the provider's
// concrete type, which `handle` gives up by pointing at the base.
template <const auto& P>
Keep keep() {
  return {&P, [](state::Container& c) { return c.keepHeld(P); }};
}

// Built on the first call and shared by later ones; the order written here is the order
// keepHolders starts them in.
const std::vector<Keep>& keeps() {
  static const std::vector<Keep> list{keep<localSettingsStateProvider>(),
                                      keep<blenderExecutableControllerProvider>(),
                                      keep<vorlaneLinkPluginControllerProvider>(),
                                      keep<vorlaneAssetPrepPluginControllerProvider>(),
                                      keep<sceneLocationControllerProvider>(),
                                      keep<sseStateProvider>(),
                                      keep<fileCleanupControllerProvider>(),
                                      keep<assetUnpackerProvider>(),
                                      keep<storageRepositoryProvider>(),
                                      keep<tmpDirectoryProvider>(),
                                      keep<pluginControllerProvider>(),
                                      keep<appLinksStateProvider>()};
  return list;
}

}  // namespace
}  // namespace kept_holders

const std::vector<const state::ProviderBase*>& keptHolderHandles() {
  static const std::vector<const state::ProviderBase*> handles = [] {
    std::vector<const state::ProviderBase*> out;
    for (const kept_holders::Keep& k : kept_holders::keeps()) out.push_back(k.handle);
    return out;
  }();
  return handles;
}

std::vector<state::Subscription> keepHolders(state::Container& container) {
  std::vector<state::Subscription> subscriptions;
  // A provider whose `observe` throws adds no subscription, so the result can be shorter than the
  // list, and its positions need not match those of keptHolderHandles.
  for (const kept_holders::Keep& k : kept_holders::keeps())
    guardedCall("keep-alive", [&] { subscriptions.push_back(k.observe(container)); });
  return subscriptions;
}

}  // namespace vorlane
