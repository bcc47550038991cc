#pragma once

// Incoming deep links: a checkout link becomes a CheckoutResult. The result is only a hint that a
// payment ended; whoever shows it confirms with the service first.

#include <QUrl>

#include <cstdint>
#include <optional>
#include <string>

#include "app/state/container.h"
#include "app/utils/instant.h"
#include "app/utils/tagged_union.h"

namespace vorlane {

struct CheckoutResult {
  bool success = false;
  std::string checkoutUrl;
  std::string offerUid;
  Instant timestamp;  // shown in local time
  // Tells apart links handled within the same clock tick.
  std::uint64_t sequence = 0;

  bool operator==(const CheckoutResult&) const = default;
  std::string toString() const;
  static CheckoutResult fromLink(const QUrl& link, Instant now, std::uint64_t sequence);
};

struct AppLinksStateUninitialized {
  bool operator==(const AppLinksStateUninitialized&) const = default;
};
struct AppLinksStateLoading {
  bool operator==(const AppLinksStateLoading&) const = default;
};
struct AppLinksStateLoaded {
  std::optional<CheckoutResult> checkoutResult;
  bool operator==(const AppLinksStateLoaded&) const = default;
};
struct AppLinksStateFailed {
  std::string errorMessage;
  bool operator==(const AppLinksStateFailed&) const = default;
};

class AppLinksState
    : public TaggedUnion<AppLinksStateUninitialized, AppLinksStateLoading, AppLinksStateLoaded, AppLinksStateFailed> {
 public:
  using TaggedUnion::TaggedUnion;
  AppLinksState() : TaggedUnion(AppLinksStateUninitialized{}) {}
  std::string toString() const;
};

class AppLinksController final : public state::StateHolder<AppLinksState> {
 public:
  void handleLink(const QUrl& link);

 protected:
  AppLinksState build() override;

 private:
  void start();
  std::uint64_t sequence_ = 0;
};

extern const state::NotifierProvider<AppLinksController> appLinksStateProvider;

}  // namespace vorlane
