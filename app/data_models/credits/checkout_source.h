#pragma once

// Where a checkout was started; the application sends only its own value.

#include <string_view>

#include "app/data_models/common/record_union.h"

namespace vorlane {

struct CheckoutSourceHubMacOS {
  static constexpr std::string_view kName = "hubMacOS", kText = "CheckoutSourceHubMacOS";
};

class CheckoutSource : public record::TextUnion<CheckoutSource, CheckoutSourceHubMacOS> {
 public:
  using TextUnion::TextUnion;
  static constexpr std::string_view kName = "CheckoutSource";
  static constexpr bool kClosed = true;

  static CheckoutSource hubMacOS() { return CheckoutSourceHubMacOS{}; }
};

}  // namespace vorlane
