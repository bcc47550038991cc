#pragma once

// The host's native components, registered in a fixed order, each under a name of its own.

#include <QPointer>
#include <QQuickView>

#include <memory>

#include "app/platform/deep_link_source.h"
#include "app/state/platform/native_plugin_registry.h"

namespace vorlane::host {

struct NativePluginContext {
  std::shared_ptr<QtDeepLinkSource> links;  // the deep-link component start-up already listens to
  QPointer<QQuickView> view;                // the engine view, which is the window
};

void registerNativePlugins(PluginRegistry& registry, const NativePluginContext& context);

}  // namespace vorlane::host
