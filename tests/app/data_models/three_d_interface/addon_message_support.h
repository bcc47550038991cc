#pragma once

// Reading add-on messages in tests: a body as its text form, or what rejected it.

#include <string>

#include <QByteArray>

#include "app/data_models/three_d_interface/inbound_handler.h"
#include "app/data_models/three_d_interface/outbound_handler.h"

namespace vorlane::addon_test {

// "<text form>" of the message read, "error at byte N" for a body that is not JSON, else
// "error <key> (<union>): <message>".
inline std::string readText(const std::string& body) {
  try {
    return readInboundMessage(QByteArray::fromStdString(body)).toString();
  } catch (const InboundMessageError& e) {
    if (e.position()) return "error at byte " + std::to_string(*e.position());
    std::string out = "error";
    if (!e.key().empty()) out += " " + e.key();
    if (!e.unionName().empty()) out += " (" + e.unionName() + ")";
    return out + ": " + e.message();
  }
}

inline std::string written(const OutboundHandler& message) { return writeOutboundMessage(message).toStdString(); }

}  // namespace vorlane::addon_test
