#pragma once

// A message from an add-on: an envelope naming the family by "jdi_key", holding the family's
// event. Families, keys and members are matched exactly; anything unknown, absent or mistyped
// rejects the whole message.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <QByteArray>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"
#include "app/data_models/three_d_interface/composable_jdi/inbound_composable_jdi.h"
#include "app/data_models/three_d_interface/connection_jdi/inbound_connection_jdi.h"
#include "app/data_models/three_d_interface/take_jdi/inbound_take_jdi.h"

namespace vorlane {

struct InboundHandlerConnection {
  static constexpr std::string_view kName = "connection", kText = "ConnectionJdi";
  InboundConnectionJdi event{};
  VORLANE_RECORD_FIELDS
};
struct InboundHandlerTake {
  static constexpr std::string_view kName = "take", kText = "TakeJdi";
  InboundTakeJdi event{};
  VORLANE_RECORD_FIELDS
};
struct InboundHandlerComposable {
  static constexpr std::string_view kName = "composable", kText = "ComposableJdi";
  InboundComposableJdi event{};
  VORLANE_RECORD_FIELDS
};
// Sent by add-ons to probe the endpoint; nothing else of the message is read.
struct InboundHandlerDummy {
  static constexpr std::string_view kName = "dummy", kText = "dummy";
};

class InboundHandler : public record::RecordUnion<InboundHandler, InboundHandlerConnection, InboundHandlerTake,
                                                  InboundHandlerComposable, InboundHandlerDummy> {
 public:
  static constexpr std::string_view kName = "InboundHandler";
  static constexpr std::string_view kKey = "jdi_key";
  static constexpr bool kClosed = true;
  VORLANE_RECORD_UNION(InboundHandler)

  static InboundHandler connection(InboundConnectionJdi event) { return InboundHandlerConnection{std::move(event)}; }
  static InboundHandler take(InboundTakeJdi event) { return InboundHandlerTake{std::move(event)}; }
  static InboundHandler composable(InboundComposableJdi event) { return InboundHandlerComposable{std::move(event)}; }
  static InboundHandler dummy() { return InboundHandlerDummy{}; }
};

// A request body that is not one message of the protocol, with what is wrong for the log.
class InboundMessageError : public std::runtime_error {
 public:
  InboundMessageError(std::string cause, std::optional<std::size_t> position, std::string key, std::string unionName,
                      std::string message);

  // The byte offset at which the text stopped being JSON, for a body that is not JSON.
  const std::optional<std::size_t>& position() const { return position_; }
  // The key path of the wrong value ("event.data.plugin_port"); empty for the body as a whole.
  const std::string& key() const { return key_; }
  // The union whose discriminator was not one of its own ("InboundConnectionJdi"), else empty.
  const std::string& unionName() const { return unionName_; }
  const std::string& message() const { return message_; }

 private:
  std::optional<std::size_t> position_{};
  std::string key_{};
  std::string unionName_{};
  std::string message_{};
};

// Reads a request body (UTF-8 JSON text) as one inbound message; fails with InboundMessageError.
InboundHandler readInboundMessage(const QByteArray& body);

}  // namespace vorlane
