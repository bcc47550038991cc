#pragma once

// One-line control of the fake cloud's event gateway from a test: how the next streams behave,
// faults on the open ones, the wire framing, and stored records changed with their deltas pushed.
//
//   test::gateway::stallNext(*cloud, 6);            // head and gateway events, then silence
//   test::gateway::frame(*cloud, test::gateway::LineEnd::Cr, /*byteWrites=*/true);
//   test::gateway::updateWorkspace(*cloud, 501, {{"name", "Renamed"}});

#include <QByteArray>

#include "tools/fake_cloud/event_gateway.h"
#include "tools/fake_cloud/fake_cloud.h"

namespace vorlane::test::gateway {

using fake_cloud::FakeCloud;
using fake_cloud::Json;
using fake_cloud::StreamOpening;

inline constexpr int kEveryStream = -1;

// The next `streams` streams to open (kEveryStream: all of them until normal()).
inline void stallNext(FakeCloud& cloud, int streams = 1) {
  cloud.eventGateway().setOpening(StreamOpening::Stall, streams);
}
inline void endNext(FakeCloud& cloud, int streams = 1) { cloud.eventGateway().setOpening(StreamOpening::End, streams); }
// The streams to reset are held after what they write until resetHeld(), which a test calls once
// the client has read it (the listener has the blocks, the holder has the heartbeat).
inline void resetNext(FakeCloud& cloud, int streams = 1) {
  cloud.eventGateway().setOpening(StreamOpening::Reset, streams);
}
inline void heartbeatThenResetNext(FakeCloud& cloud, int streams = 1) {
  cloud.eventGateway().setOpening(StreamOpening::HeartbeatThenReset, streams);
}
inline int resetHeld(FakeCloud& cloud) { return cloud.eventGateway().resetHeld(); }
inline void normal(FakeCloud& cloud) { cloud.eventGateway().setOpening(StreamOpening::Normal); }

// The streams open now.
inline void endAll(FakeCloud& cloud) { cloud.eventGateway().cutAll(); }
inline void resetAll(FakeCloud& cloud) { cloud.eventGateway().resetAll(); }
inline void heartbeat(FakeCloud& cloud) { cloud.eventGateway().heartbeat(); }
inline void sendRaw(FakeCloud& cloud, const QByteArray& bytes) { cloud.eventGateway().writeRaw(bytes); }

enum class LineEnd { Lf, CrLf, Cr };
inline void frame(FakeCloud& cloud, LineEnd lineEnd, bool byteWrites = false) {
  fake_cloud::StreamFraming framing;
  framing.lineEnd = lineEnd == LineEnd::CrLf ? QByteArray("\r\n")
                    : lineEnd == LineEnd::Cr ? QByteArray("\r")
                                             : QByteArray("\n");
  framing.byteWrites = byteWrites;
  cloud.eventGateway().setFraming(framing);
}

// 0: heartbeats only through heartbeat().
inline void heartbeatEvery(FakeCloud& cloud, int ms) { cloud.eventGateway().setHeartbeatInterval(ms); }

// The stored record changes and its delta goes to whoever listens: {"reached", "result_diff"}.
inline Json updateCreator(FakeCloud& cloud, qint64 id, const Json& changes) {
  return cloud.updateRecord("creator", id, changes);
}
inline Json updateWorkspace(FakeCloud& cloud, qint64 id, const Json& changes) {
  return cloud.updateRecord("workspace", id, changes);
}

}  // namespace vorlane::test::gateway
