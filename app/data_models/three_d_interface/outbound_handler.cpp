#include "app/data_models/three_d_interface/outbound_handler.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

constexpr auto OutboundHandlerConnection::fields() {
  return std::tuple{record::field("event", &OutboundHandlerConnection::event)};
}

constexpr auto OutboundHandlerTake::fields() { return std::tuple{record::field("event", &OutboundHandlerTake::event)}; }

constexpr auto OutboundHandlerComposable::fields() {
  return std::tuple{record::field("event", &OutboundHandlerComposable::event)};
}
VORLANE_DEFINE_WRITTEN_RECORD_UNION(OutboundHandler)

QByteArray writeOutboundMessage(const OutboundHandler& message) {
  // A path that is not UTF-8 must not make a reply throw: it goes out with U+FFFD in its place.
  std::string text;
  message.appendJson(text, Json::error_handler_t::replace);
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace vorlane
