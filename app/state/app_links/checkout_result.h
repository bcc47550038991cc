#pragma once

// What a checkout link says: the result of a payment, read from the link's query.

#include <QUrl>

#include <cstdint>
#include <string>

#include "app/utils/instant.h"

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

// Whether `link` is the application's checkout link; any other is ignored.
bool isCheckoutLink(const QUrl& link);

}  // namespace vorlane
