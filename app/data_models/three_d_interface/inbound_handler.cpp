/*
 * Turns a request body into an InboundHandler in two stages: the text is parsed as JSON, then the
 * JSON is read as the envelope union and its nested event. A failure in either stage leaves as
 * InboundMessageError, and for the second stage the helpers work out which union rejected its
 * discriminator.
 */
#include "app/data_models/three_d_interface/inbound_handler.h"

#include <string>
#include <string_view>

#include "app/data_models/common/value_record_impl.h"
#include "app/utils/outside_json.h"

namespace vorlane {

// The dummy alternative has no members, so it needs no fields() here.
constexpr auto InboundHandlerConnection::fields() {
  return std::tuple{record::field("event", &InboundHandlerConnection::event)};
}

constexpr auto InboundHandlerTake::fields() { return std::tuple{record::field("event", &InboundHandlerTake::event)}; }

constexpr auto InboundHandlerComposable::fields() {
  return std::tuple{record::field("event", &InboundHandlerComposable::event)};
}
VORLANE_DEFINE_RECORD_UNION(InboundHandler)

namespace {

// The union that reads the discriminator at `key`, given the message: the envelope's, or the
// family's of the envelope's "jdi_key".
std::string inboundUnionAt(const std::string& key, const Json& message) {
  if (key == InboundHandler::kKey) return std::string(InboundHandler::kName);
  // Any other path, such as "event.data.plugin_port", points at a plain value and not a
  // discriminator, so no union is named.
  if (key != "event.key") return {};
  const auto family = message.find(InboundHandler::kKey);
  // The type check must come before get_ref, which throws when the value is not a string.
  if (family == message.end() || !family->is_string()) return {};
  const auto& text = family->get_ref<const std::string&>();
  if (text == InboundHandlerConnection::kText) return std::string(InboundConnectionJdi::kName);
  if (text == InboundHandlerTake::kText) return std::string(InboundTakeJdi::kName);
  if (text == InboundHandlerComposable::kText) return std::string(InboundComposableJdi::kName);
  return {};
}

// With key "event.key" and union "InboundTakeJdi" the text starts: bad add-on message at
// "event.key" (InboundTakeJdi). Empty parts are left out.
std::string inboundErrorText(const std::string& key, const std::string& unionName, const std::string& message) {
  std::string out = "bad add-on message";
  if (!key.empty()) out += " at \"" + key + "\"";
  if (!unionName.empty()) out += " (" + unionName + ")";
  return out + ": " + message;
}

}  // namespace

// what() returns the full cause, while message() keeps the reader's text without the key and
// union.
InboundMessageError::InboundMessageError(std::string cause, std::optional<std::size_t> position, std::string key,
                                         std::string unionName, std::string message)
    : std::runtime_error(std::move(cause)),
      position_(position),
      key_(std::move(key)),
      unionName_(std::move(unionName)),
      message_(std::move(message)) {}

InboundHandler readInboundMessage(const QByteArray& body) {
  Json message;
  try {
    // The view carries an explicit length, so a zero byte in the body does not cut the text short.
    message =
        json::parse(std::string_view(body.constData(), static_cast<std::size_t>(body.size())), InboundHandler::kName);
  } catch (const json::JsonSyntaxError& e) {
    throw InboundMessageError("add-on message is not JSON: " + e.message(), e.position(), {}, {}, e.message());
  } catch (const JsonReadError& e) {
    // Too deep, or a number beyond a double (1e30030).
    throw InboundMessageError("add-on message is not JSON: " + e.message(), std::nullopt, {}, {}, e.message());
  }
  try {
    return InboundHandler::fromJson(message);
  } catch (const JsonReadError& e) {
    // The parsed message outlives the try block, so its family can be looked up here. A body such
    // as [] has no discriminator, and the name stays empty.
    std::string unionName = message.is_object() ? inboundUnionAt(e.key(), message) : std::string();
    // Built before the name is moved: the order arguments are evaluated in is not fixed.
    std::string cause = inboundErrorText(e.key(), unionName, e.message());
    throw InboundMessageError(std::move(cause), std::nullopt, e.key(), std::move(unionName), e.message());
  }
}

}  // namespace vorlane
