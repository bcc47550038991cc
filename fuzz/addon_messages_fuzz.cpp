// Reading add-on messages from request bodies. Whatever the bytes, a read either fails with the
// reader's own error, or gives a message whose written text reads back to an equal message that
// hashes alike and writes the same text; a port read is always a TCP port.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <QByteArray>

#include "app/data_models/three_d_interface/inbound_handler.h"

namespace {

[[noreturn]] void addonFuzzFault(const std::string& what) {
  std::fprintf(stderr, "add-on message: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    const vorlane::InboundHandler read = vorlane::readInboundMessage(body);
    const std::string written = read.toJson().dump();
    const vorlane::InboundHandler back = vorlane::readInboundMessage(QByteArray::fromStdString(written));
    if (!(back == read)) addonFuzzFault("read back unequal: " + written);
    if (back.hash() != read.hash()) addonFuzzFault("read back hashes apart: " + written);
    if (back.toJson().dump() != written) addonFuzzFault("written again differently: " + written);
    if (const auto* connection = read.as<vorlane::InboundHandlerConnection>()) {
      if (const auto* request = connection->event.as<vorlane::InboundConnectionJdiConnectionRequest>()) {
        const int port = request->requestData.pluginPort;
        if (port < 1 || port > 65535) addonFuzzFault("port out of range: " + std::to_string(port));
      }
    }
  } catch (const vorlane::InboundMessageError& e) {
    if (e.message().empty()) addonFuzzFault("an error without a message");
  } catch (const std::exception& e) {
    addonFuzzFault(std::string("failure of another kind: ") + e.what());
  }
  return 0;
}
