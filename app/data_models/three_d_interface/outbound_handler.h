#pragma once

// A message the application sends to an add-on, as a reply or a notice: an envelope naming the
// family by "jdi_key", holding the family's event.

#include <string_view>
#include <utility>

#include <QByteArray>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"
#include "app/data_models/three_d_interface/composable_jdi/outbound_composable_jdi.h"
#include "app/data_models/three_d_interface/connection_jdi/outbound_connection_jdi.h"
#include "app/data_models/three_d_interface/take_jdi/outbound_take_jdi.h"

namespace vorlane {

struct OutboundHandlerConnection {
  static constexpr std::string_view kName = "connection", kText = "ConnectionJdi";
  OutboundConnectionJdi event{};
  VORLANE_RECORD_FIELDS
};

struct OutboundHandlerTake {
  static constexpr std::string_view kName = "take", kText = "TakeJdi";
  OutboundTakeJdi event{};
  VORLANE_RECORD_FIELDS
};
struct OutboundHandlerComposable {
  static constexpr std::string_view kName = "composable", kText = "ComposableJdi";
  OutboundComposableJdi event{};
  VORLANE_RECORD_FIELDS
};

class OutboundHandler : public record::RecordUnion<OutboundHandler, OutboundHandlerConnection, OutboundHandlerTake,
                                                   OutboundHandlerComposable> {
 public:
  static constexpr std::string_view kName = "OutboundHandler";
  static constexpr std::string_view kKey = "jdi_key";
  VORLANE_WRITTEN_RECORD_UNION(OutboundHandler)

  static OutboundHandler connection(OutboundConnectionJdi event) { return OutboundHandlerConnection{std::move(event)}; }
  static OutboundHandler take(OutboundTakeJdi event) { return OutboundHandlerTake{std::move(event)}; }
  static OutboundHandler composable(OutboundComposableJdi event) { return OutboundHandlerComposable{std::move(event)}; }
};

// The message as compact UTF-8 JSON text, the body of a reply or a notice.
QByteArray writeOutboundMessage(const OutboundHandler& message);

}  // namespace vorlane
