// The envelope and the connection family: what add-ons send is read exactly or rejected whole,
// and what we send has the exact bytes add-ons parse.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/data_models/three_d_interface/inbound_handler.h"
#include "app/data_models/three_d_interface/outbound_handler.h"
#include "tests/app/data_models/three_d_interface/addon_message_support.h"

namespace vorlane {
namespace {

using addon_test::readText;
using addon_test::written;

// The name only labels a failed row. The expected text is in the form readText returns: the
// value's text, or the error with its key path and union.
struct ConnectionReadCase {
  const char* name;
  std::string body;
  std::string expected;
};

// The data is spliced in as raw text, not as a JSON value, so a row controls its exact spelling,
// such as 9123.9 or 1e300.
std::string connectionRequestBody(const std::string& data) {
  return R"({"event":{"data":)" + data + R"(,"key":"connection_request"},"jdi_key":"ConnectionJdi"})";
}

// Shared by the rows that must read as the same request. It ends in "9123)))", seven characters,
// which the rows for other ports cut off and replace; a change to this ending must keep that count
// right.
const std::string kRequestOf9123 =
    "InboundHandler.connection(event: InboundConnectionJdi.connectionRequest(requestData: ConnectionRequest("
    "softwarePlatform: SoftwarePlatform.blender(), composableUid: sc-1, connectionId: k-1, pluginPort: 9123)))";

TEST(AddonConnectionMessages, ReadsOrRejectsWholeMessages) {
  // Stops right after the plugin_port colon, so each row appends a number and the closing brace to
  // complete the object.
  const std::string valid = R"({"software_platform":{},"composable_uid":"sc-1","connection_id":"k-1","plugin_port":)";
  // The port is cut before its range is judged: 1.99 becomes 1 and passes, 0.5 becomes 0 and
  // fails, and the message quotes the number as sent. Wrong or missing members are reported by
  // path alone, while an unusable jdi_key or key also names the union that could not be chosen;
  // there an absent tag and a null one both read as "null". Byte positions count from 1: the cut
  // body holds 14 bytes and fails at 15, just past its end, and the stray byte is the 18th.
  const std::vector<ConnectionReadCase> cases = {
      {"connection request", connectionRequestBody(valid + "9123}"), kRequestOf9123},
      {"members in any order, extras ignored at every level",
       R"({"x":1,"jdi_key":"ConnectionJdi","event":{"key":"connection_request","extra":[1],"data":)"
       R"({"plugin_port":9123,"connection_id":"k-1","composable_uid":"sc-1","software_platform":{"name":"blender","v":[3,4]},"z":null}}})",
       kRequestOf9123},
      {"a real port is cut toward zero", connectionRequestBody(valid + "9123.9}"), kRequestOf9123},
      {"port 1", connectionRequestBody(valid + "1.99}"), kRequestOf9123.substr(0, kRequestOf9123.size() - 7) + "1)))"},
      {"port 65535", connectionRequestBody(valid + "65535}"),
       kRequestOf9123.substr(0, kRequestOf9123.size() - 7) + "65535)))"},
      {"port as text", connectionRequestBody(valid + R"("9123"})"),
       "error event.data.plugin_port: expected number, got string"},
      {"port 0", connectionRequestBody(valid + "0.5}"),
       "error event.data.plugin_port: not a port number (1-65535): 0.5"},
      {"port 65536", connectionRequestBody(valid + "65536}"),
       "error event.data.plugin_port: not a port number (1-65535): 65536"},
      {"negative port", connectionRequestBody(valid + "-9123}"),
       "error event.data.plugin_port: not a port number (1-65535): -9123"},
      {"port beyond 64 bits", connectionRequestBody(valid + "1e300}"),
       "error event.data.plugin_port: not a port number (1-65535): 1e+300"},
      {"port beyond 64 bits unsigned", connectionRequestBody(valid + "18446744073709551615}"),
       "error event.data.plugin_port: not a port number (1-65535): 18446744073709551615"},
      {"port absent",
       connectionRequestBody(R"({"software_platform":{},"composable_uid":"sc-1","connection_id":"k-1"})"),
       "error event.data.plugin_port: missing required value"},
      {"uid as number",
       connectionRequestBody(R"({"software_platform":{},"composable_uid":7,"connection_id":"k-1","plugin_port":9123})"),
       "error event.data.composable_uid: expected string, got integer"},
      {"platform null",
       connectionRequestBody(
           R"({"software_platform":null,"composable_uid":"sc-1","connection_id":"k-1","plugin_port":9123})"),
       "error event.data.software_platform: required value is null"},
      {"platform as text",
       connectionRequestBody(
           R"({"software_platform":"blender","composable_uid":"sc-1","connection_id":"k-1","plugin_port":9123})"),
       "error event.data.software_platform: expected object, got string"},
      {"platform absent",
       connectionRequestBody(R"({"composable_uid":"sc-1","connection_id":"k-1","plugin_port":9123})"),
       "error event.data.software_platform: missing required value"},
      {"heartbeat", R"({"event":{"data":{"connection_id":"k-1"},"key":"heartbeat_request"},"jdi_key":"ConnectionJdi"})",
       "InboundHandler.connection(event: InboundConnectionJdi.heartbeatRequest(requestData: "
       "HeartBeatRequest(connectionId: k-1)))"},
      {"heartbeat without id", R"({"event":{"data":{},"key":"heartbeat_request"},"jdi_key":"ConnectionJdi"})",
       "error event.data.connection_id: missing required value"},
      {"family in another case",
       R"({"event":{"data":{"connection_id":"k"},"key":"heartbeat_request"},"jdi_key":"connectionJdi"})",
       "error jdi_key (InboundHandler): Invalid union type \"connectionJdi\"!"},
      {"family absent", R"({"event":{"data":{"connection_id":"k"},"key":"heartbeat_request"}})",
       "error jdi_key (InboundHandler): Invalid union type \"null\"!"},
      {"family null", R"({"jdi_key":null})", "error jdi_key (InboundHandler): Invalid union type \"null\"!"},
      {"family as number", R"({"jdi_key":5})", "error jdi_key (InboundHandler): Invalid union type \"5\"!"},
      {"family as list", R"({"jdi_key":["dummy"]})",
       "error jdi_key (InboundHandler): Invalid union type \"[\"dummy\"]\"!"},
      {"dummy", R"({"jdi_key":"dummy"})", "InboundHandler.dummy()"},
      {"dummy with an event", R"({"event":{"key":"nothing","data":5},"jdi_key":"dummy"})", "InboundHandler.dummy()"},
      {"unknown key", R"({"event":{"data":{"connection_id":"k"},"key":"Heartbeat_request"},"jdi_key":"ConnectionJdi"})",
       "error event.key (InboundConnectionJdi): Invalid union type \"Heartbeat_request\"!"},
      {"a reply's key",
       R"({"event":{"data":{"message":":heartbeat:"},"key":"heartbeat_response"},"jdi_key":"ConnectionJdi"})",
       "error event.key (InboundConnectionJdi): Invalid union type \"heartbeat_response\"!"},
      {"key absent", R"({"event":{"data":{"connection_id":"k"}},"jdi_key":"ConnectionJdi"})",
       "error event.key (InboundConnectionJdi): Invalid union type \"null\"!"},
      {"event absent", R"({"jdi_key":"ConnectionJdi"})", "error event: missing required value"},
      {"event as list", R"({"event":[],"jdi_key":"ConnectionJdi"})", "error event: expected object, got array"},
      {"data absent", R"({"event":{"key":"heartbeat_request"},"jdi_key":"ConnectionJdi"})",
       "error event.data: missing required value"},
      {"data as text", R"({"event":{"data":"k","key":"heartbeat_request"},"jdi_key":"ConnectionJdi"})",
       "error event.data: expected object, got string"},
      {"a list for a body", R"([{"jdi_key":"dummy"}])", "error: expected an object, got array"},
      {"an empty body", "", "error at byte 1"},
      {"a cut body", R"({"jdi_key":"du)", "error at byte 15"},
      {"a body that is not UTF-8", "{\"jdi_key\":\"dummy\xff\"}", "error at byte 18"},
  };
  for (const auto& c : cases) EXPECT_EQ(readText(c.body), c.expected) << c.name;
}

TEST(AddonConnectionMessages, DeepNestingIsBoundedNotFatal) {
  // A body of nested brackets within the size an endpoint takes must be refused, not overflow the
  // stack; ignored members of a sane depth are still skipped.
  const auto nested = [](std::size_t depth, const char* open, const char* close, const char* inner) {
    // Gives depth openers, the inner text and depth closers, so nested(2, "[", "]", "1") is [[1]].
    // The brackets balance, which leaves depth as the only thing wrong with the long bodies.
    std::string out;
    for (std::size_t i = 0; i < depth; ++i) out += open;
    out += inner;
    for (std::size_t i = 0; i < depth; ++i) out += close;
    return out;
  };
  // The junk sits inside the message object, so depth 60 stays below the limit of 64 and depth 65
  // is above it, whether or not the outer object is counted. Arrays and objects are both tried
  // because either can nest. The largest bodies are about 800,000 and 1,200,000 bytes.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {nested(60, "[", "]", "1"), "InboundHandler.dummy()"},
      {nested(60, R"({"a":)", "}", "1"), "InboundHandler.dummy()"},
      {nested(65, "[", "]", "1"), "error: nested deeper than 64 levels"},
      {nested(400000, "[", "]", ""), "error: nested deeper than 64 levels"},
      {nested(200000, R"({"a":)", "}", "1"), "error: nested deeper than 64 levels"},
      // A number no double holds is the reader's failure too, not the JSON library's.
      {"1e30030", "error: [json.exception.out_of_range.406] number overflow parsing '1e30030'"},
  };
  for (const auto& [junk, expected] : cases) {
    // The junk comes before jdi_key, so the reader must get past it to learn the family. Only its
    // first 12 characters label a failure, as the whole text could fill the output.
    EXPECT_EQ(readText(R"({"junk":)" + junk + R"(,"jdi_key":"dummy"})"), expected) << junk.substr(0, 12);
  }
}

TEST(AddonConnectionMessages, RepliesHaveExactBytes) {
  // Only the version and the id are set here; accepted and the compositor version in the expected
  // bytes come from the struct's own defaults.
  ConnectionResponse echoed{.hubVersion = "1.4.0 (57)", .connectionId = "k-1"};
  ConnectionResponse silent{.hubVersion = "1.4.0 (57)"};
  // An error text is kept in the value and never sent.
  silent.errorMessage = "never sent";
  // A reply without a connection id leaves the key out altogether instead of sending null. The
  // literals use the delimiter j because the version text "1.4.0 (57)" contains a closing
  // parenthesis followed by a quote, which would end a plain raw string early.
  const std::vector<std::pair<OutboundHandler, std::string>> cases = {
      {OutboundHandler::connection(OutboundConnectionJdi::connectionResponse(echoed)),
       R"j({"event":{"data":{"accepted":true,"hub_version":"1.4.0 (57)","compositor_version":"VorlaneCompositing_v1_1_4",)j"
       R"("connection_id":"k-1"},"key":"connection_response"},"jdi_key":"ConnectionJdi"})"},
      {OutboundHandler::connection(OutboundConnectionJdi::connectionResponse(silent)),
       R"j({"event":{"data":{"accepted":true,"hub_version":"1.4.0 (57)","compositor_version":"VorlaneCompositing_v1_1_4"},)j"
       R"("key":"connection_response"},"jdi_key":"ConnectionJdi"})"},
      {OutboundHandler::connection(OutboundConnectionJdi::heartbeatResponse()),
       R"({"event":{"data":{"message":":heartbeat:"},"key":"heartbeat_response"},"jdi_key":"ConnectionJdi"})"},
  };
  for (const auto& [message, bytes] : cases) EXPECT_EQ(written(message), bytes) << message.toString();
  // The text form shows what the bytes leave out: the error message, and the missing connection id
  // as null.
  EXPECT_EQ(silent.toString(),
            "ConnectionResponse(accepted: true, hubVersion: 1.4.0 (57), compositorVersion: VorlaneCompositing_v1_1_4, "
            "errorMessage: never sent, connectionId: null)");
}

TEST(AddonConnectionMessages, TextThatIsNotUtf8IsWrittenReplaced) {
  // The byte 0xff can never occur in valid UTF-8, so this id cannot be sent as it stands.
  ConnectionResponse response{.hubVersion = "1.4.0 (57)", .connectionId = std::string("k\xff")};
  // The reply is still written, with the bad byte turned into U+FFFD, the bytes ef bf bd. The
  // second literal is an ordinary one because a raw string would not interpret those hex escapes.
  EXPECT_EQ(
      written(OutboundHandler::connection(OutboundConnectionJdi::connectionResponse(response))),
      R"j({"event":{"data":{"accepted":true,"hub_version":"1.4.0 (57)","compositor_version":"VorlaneCompositing_v1_1_4",)j"
      "\"connection_id\":\"k\xef\xbf\xbd\"},\"key\":\"connection_response\"},\"jdi_key\":\"ConnectionJdi\"}");
}

TEST(AddonConnectionMessages, InboundWritersGiveWhatTheReadersTake) {
  // These are spelled with the writer's own key order and spacing, since they are compared with
  // its output as text. A body with extras or reordered members could be read but would not come
  // back the same.
  const std::vector<std::string> bodies = {
      R"({"event":{"data":{"software_platform":{},"composable_uid":"sc-1","connection_id":"k-1","plugin_port":9123},)"
      R"("key":"connection_request"},"jdi_key":"ConnectionJdi"})",
      R"({"event":{"data":{"connection_id":"k-1"},"key":"heartbeat_request"},"jdi_key":"ConnectionJdi"})",
      R"({"jdi_key":"dummy"})",
  };
  for (const auto& body : bodies) {
    const InboundHandler read = readInboundMessage(QByteArray::fromStdString(body));
    EXPECT_EQ(read.toJson().dump(), body);
    // Takes the other way in, from a parsed JSON value instead of bytes, and must arrive at an
    // equal value.
    EXPECT_EQ(InboundHandler::fromJson(read.toJson()), read);
    // Equal values must hash alike, or a lookup in a hashed container would miss them.
    EXPECT_EQ(InboundHandler::fromJson(read.toJson()).hash(), read.hash());
  }
  // Values differ by what they hold, the family and key included.
  const auto request = InboundHandler::connection(InboundConnectionJdi::connectionRequest(
      ConnectionRequest{.composableUid = "sc-1", .connectionId = "k", .pluginPort = 9000}));
  // Starts as a copy and is then assigned, so this also covers replacing a held value. Were the
  // copy to share changeable state with request, both would now hold port 9001 and compare equal.
  auto otherPort = request;
  otherPort = InboundHandler::connection(InboundConnectionJdi::connectionRequest(
      ConnectionRequest{.composableUid = "sc-1", .connectionId = "k", .pluginPort = 9001}));
  EXPECT_NE(request, otherPort);
  // Uses the same connection id as request, so the two agree on the family and differ in the kind
  // of event.
  EXPECT_NE(InboundHandler::connection(InboundConnectionJdi::heartbeatRequest({.connectionId = "k"})), request);
  EXPECT_NE(InboundHandler::dummy(), request);
}

}  // namespace
}  // namespace vorlane
