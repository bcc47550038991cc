/*
 * Declares the states of deep link handling and the holder that moves through them. The value
 * starts as uninitialized, becomes loading, then either failed with a message or loaded; a later
 * checkout link replaces loaded with a new loaded value.
 */
#pragma once

// Incoming deep links: a checkout link becomes a CheckoutResult. The result is only a hint that a
// payment ended; whoever shows it confirms with the service first.

#include <QUrl>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "app/state/app_links/checkout_result.h"
#include "app/state/container.h"
#include "app/utils/field_union.h"
#include "app/utils/instant.h"

namespace vorlane {

struct AppLinksStateUninitialized {
  static constexpr const char* kName = "uninitialized";
  bool operator==(const AppLinksStateUninitialized&) const = default;
};
struct AppLinksStateLoading {
  static constexpr const char* kName = "loading";
  bool operator==(const AppLinksStateLoading&) const = default;
};
struct AppLinksStateLoaded {
  static constexpr const char* kName = "loaded";
  // Empty from the end of start() until the first checkout link; a later link overwrites it, so
  // only the latest result is kept.
  std::optional<CheckoutResult> checkoutResult;
  auto fields() const { return std::tuple{unionField("checkoutResult", checkoutResult)}; }
  bool operator==(const AppLinksStateLoaded&) const = default;
};
struct AppLinksStateFailed {
  static constexpr const char* kName = "failed";
  std::string errorMessage;
  auto fields() const { return std::tuple{unionField("errorMessage", errorMessage)}; }
  bool operator==(const AppLinksStateFailed&) const = default;
};

class AppLinksState : public FieldUnion<AppLinksState, AppLinksStateUninitialized, AppLinksStateLoading,
                                        AppLinksStateLoaded, AppLinksStateFailed> {
 public:
  static constexpr const char* kName = "AppLinksState";
  using FieldUnion::FieldUnion;
  AppLinksState() : FieldUnion(AppLinksStateUninitialized{}) {}
};

class AppLinksController final : public state::StateHolder<AppLinksState> {
 public:
  // Throws std::logic_error for a checkout link in a state other than loaded; other links are
  // ignored in whatever state.
  void handleLink(const QUrl& link);

 protected:
  AppLinksState build() override;

 private:
  void start();
  // Raised before use, so the first result carries 1 and not the default 0.
  std::uint64_t sequence_ = 0;
};

extern const state::NotifierProvider<AppLinksController> appLinksStateProvider;

}  // namespace vorlane
