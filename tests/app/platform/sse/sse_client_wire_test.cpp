// The event-stream client against a raw HTTP peer on 127.0.0.1 that writes exactly the bytes, the
// splits and the endings each case needs.

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <memory>
#include <string>
#include <vector>

#include "app/platform/sse_client.h"
#include "app/utils/clock.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/qt_messages.h"

using namespace vorlane;

namespace {

// Runs QtSseClient against a scripted TCP server and checks which blocks and errors reach its
// callbacks. A test lists WireStep values, RawSsePeer plays them once a whole request head has
// arrived, and runAgainst subscribes, processes events up to the first error and returns a
// WireRun. The peer lives on the test's own event loop, so its script moves on only while events
// are processed. The head gives no body length, so closing the connection is what ends the stream.
// The last test checks sseLogText alone, with no connection.
const QByteArray kStreamHead =
    "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n";

// Only a Write uses the bytes. A Close or a Reset ends the script: steps after it are not played.
struct WireStep {
  enum Kind { Write, Close, Reset } kind = Write;
  QByteArray bytes;
};
WireStep wire(QByteArray bytes) { return {WireStep::Write, std::move(bytes)}; }
const WireStep kClose{WireStep::Close, {}};
const WireStep kReset{WireStep::Reset, {}};

// Answers one request with its script, each write apart from the next so that they arrive as
// reads of their own.
class RawSsePeer : public QObject {
 public:
  // Port 0 lets the system pick a free port, which url() then reads back from the server. The
  // script is played once in the peer's life, so a second request would get no answer.
  explicit RawSsePeer(std::vector<WireStep> script) : script_(std::move(script)) {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      socket_ = server_.nextPendingConnection();
      QObject::connect(socket_, &QTcpSocket::disconnected, this, [this] {
        if (!closedByUs_) closedByClient = true;
      });
      QObject::connect(socket_, &QTcpSocket::readyRead, this, [this] {
        // The head may come in several reads, so it is gathered until its closing blank line. The
        // playing_ flag keeps later bytes from starting the script again.
        request += socket_->readAll();
        if (!playing_ && request.contains("\r\n\r\n")) {
          playing_ = true;
          play(0);
        }
      });
    });
  }

  // The single arg() call fills the lowest-numbered marker, %1, and leaves escapes such as %5B and
  // %22 as they are, though they look like markers too. A second arg() call would replace one of
  // them. The token's escaped characters are & + = % and #, which would break up the query if they
  // went out bare.
  QUrl url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/_rig/v1/connection/sse?subscriptions=%5B%7B%22login_token%22%3A%22"
                               "SECRET%26%2B%3D%25%23%22%7D%5D")
                    .arg(server_.serverPort()));
  }

  QByteArray request;
  bool closedByClient = false;

 private:
  // Plays step i and, after a write, sets a timer for the next one. A script that runs out without
  // a Close leaves the connection open, so the client has to be the one to end it.
  void play(std::size_t i) {
    if (i == script_.size() || !socket_) return;
    const WireStep& step = script_[i];
    if (step.kind == WireStep::Write) {
      socket_->write(step.bytes);
      // Hands the bytes to the system now; otherwise they would wait for the event loop and could
      // join the next write.
      socket_->flush();
      QTimer::singleShot(15, this, [this, i] { play(i + 1); });
      return;
    }
    // Set before the socket is closed, because abort() can signal the disconnection before it
    // returns, and that would count as the client's doing.
    closedByUs_ = true;
    if (step.kind == WireStep::Reset) {
      // A zero linger makes the close a reset.
      const linger hard{1, 0};
      ::setsockopt(static_cast<int>(socket_->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      socket_->abort();
    } else {
      // Unlike abort(), this sends what is still waiting before it closes, so the client gets the
      // whole script and then an orderly end.
      socket_->disconnectFromHost();
    }
  }

  QTcpServer server_;
  std::vector<WireStep> script_;
  // The socket belongs to the server; the pointer turns null if it is deleted, and play() then
  // stops.
  QPointer<QTcpSocket> socket_;
  bool playing_ = false;
  bool closedByUs_ = false;
};

struct WireRun {
  std::vector<SseBlock> blocks;
  std::vector<SseError> errors;
};

WireRun runAgainst(RawSsePeer& peer, std::size_t maxSize = SseParser::kDefaultMaxSize) {
  auto time = std::make_shared<ManualTime>();
  QtSseClient client(time, maxSize);
  WireRun run;
  client.subscribe(
      peer.url(), {{"Accept", "text/event-stream"}, {"Cache-Control", "no-cache"}},
      {[&run](const SseBlock& b) { run.blocks.push_back(b); }, [&run](const SseError& e) { run.errors.push_back(e); }});
  // Each script is meant to end in an error, so the first error marks the end of the run. The wait
  // after it is longer than the peer's 15 ms gap, so a step still to come has time to show up as
  // an unwanted block or second error.
  EXPECT_TRUE(fakes::processEventsUntil([&] { return !run.errors.empty(); }));
  // Nothing comes after the error.
  fakes::settleFor(50);
  return run;
}

TEST(SseClientWire, LinesAndBlocksOverRealReadsWhateverTheFramingAndTheSplits) {
  struct Case {
    const char* name;
    std::vector<WireStep> body;
    std::vector<SseBlock> blocks;
  };
  std::vector<WireStep> bytewise;
  // Makes 21 one-byte writes, which at 15 ms apart take about a third of a second.
  for (char c : QByteArray("event: a\r\ndata: 1\r\n\r\n")) bytewise.push_back(wire(QByteArray(1, c)));
  // In the split CRLF case the reads join to two data lines and a blank one. Taking the LF that
  // opens the second read for a line end of its own would deliver "1\n" early. The split character
  // shows that text cannot be decoded read by read.
  const Case cases[] = {
      {"CRLF, one byte a write", bytewise, {{"a", "1\n"}}},
      {"CR alone", {wire("event: a\rdata: 1\r\r")}, {{"a", "1\n"}}},
      {"a CR ending one read, the LF starting the next",
       {wire("data: 1\r"), wire("\ndata: 2\r"), wire("\n\r\n")},
       {{"", "1\n2\n"}}},
      {"a character split across reads", {wire("data: \xE2\x82"), wire("\xAC\n\n")}, {{"", "\xE2\x82\xAC\n"}}},
      {"a byte-order mark split across reads",
       {wire("\xEF\xBB"), wire("\xBF:hb\n\nevent: e\ndata: d\n\n")},
       {{"", ""}, {"e", "d\n"}}},
      {"a comment block is a heartbeat", {wire(":heartbeat\n\n")}, {{"", ""}}},
      {"an unfinished block at the end is dropped", {wire("data: 1\n\ndata: 2\n")}, {{"", "1\n"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<WireStep> script{wire(kStreamHead)};
    script.insert(script.end(), c.body.begin(), c.body.end());
    script.push_back(kClose);
    RawSsePeer peer(script);
    const WireRun run = runAgainst(peer);
    EXPECT_EQ(run.blocks, c.blocks);
    // An ASSERT, since the next line indexes the first error.
    ASSERT_EQ(run.errors.size(), 1u);
    // The response's clean end is an error too.
    EXPECT_EQ(run.errors[0].kind, SseErrorKind::Ended) << run.errors[0].message;
    EXPECT_TRUE(peer.request.startsWith("GET /_rig/v1/connection/sse?subscriptions="));
    // The line ends on both sides make this match the whole header line, not part of a longer
    // value.
    EXPECT_TRUE(peer.request.contains("\r\nAccept: text/event-stream\r\n")) << peer.request.toStdString();
    EXPECT_TRUE(peer.request.contains("\r\nCache-Control: no-cache\r\n")) << peer.request.toStdString();
  }
}

TEST(SseClientWire, EachFailureIsOneErrorThatNamesNoQuery) {
  struct Case {
    const char* name;
    std::vector<WireStep> script;
    SseErrorKind kind;
    std::string text;    // part of the message
    std::size_t blocks;  // delivered before the error
  };
  // The first three scripts never close the connection, so their error has to come from the
  // status. The redirect case leaves the number out of its text and so does not fix which status
  // is reported. In the last case the chunk size 9 is "data: 1" plus two line feeds; no zero-size
  // chunk follows, so the body is plainly incomplete when the reset comes.
  const Case cases[] = {
      {"no content",
       {wire("HTTP/1.1 204 No Content\r\n\r\n")},
       SseErrorKind::BadStatus,
       "bad status code 204 from SSE provider",
       0},
      {"refused with a body",
       {wire("HTTP/1.1 401 Unauthorized\r\nContent-Length: 13\r\n\r\n{\"error\":\"x\"}")},
       SseErrorKind::BadStatus,
       "bad status code 401 from SSE provider",
       0},
      {"a redirect to a page that fails",
       {wire("HTTP/1.1 302 Found\r\nLocation: /other?subscriptions=SECRET\r\nContent-Length: 0\r\n\r\n")},
       SseErrorKind::BadStatus,
       "from SSE provider",
       0},
      // Chunked: a reset of a body that ends with its connection may read as its end.
      {"reset in the middle of a chunked body",
       {wire("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n"),
        wire("9\r\ndata: 1\n\n\r\n"), kReset},
       SseErrorKind::Network,
       "",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawSsePeer peer(c.script);
    // In place before the client is made, so that it catches what Qt logs during the run.
    const test::QtMessages qt;
    const WireRun run = runAgainst(peer);
    // The reply is let go once: Qt has no second error to complain of.
    EXPECT_TRUE(qt.containing("must only be called once").isEmpty()) << qt.all().join('\n').toStdString();
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0].kind, c.kind) << run.errors[0].message;
    EXPECT_NE(run.errors[0].message.find(c.text), std::string::npos) << run.errors[0].message;
    // The token is in the requested address and the word also in the redirect's target, so a leak
    // of either shows here. The next check catches a query whose value alone was removed.
    EXPECT_EQ(run.errors[0].message.find("SECRET"), std::string::npos) << run.errors[0].message;
    EXPECT_EQ(run.errors[0].message.find("subscriptions="), std::string::npos) << run.errors[0].message;
    EXPECT_EQ(run.blocks.size(), c.blocks);
  }
}

TEST(SseClientWire, ALineOverSixteenMebibytesFailsTheConnectionAfterTheBlocksBeforeIt) {
  // The x's alone are one byte over the cap, so the line is too long whether or not "data: " is
  // counted. Its line feed comes only with the next write.
  const QByteArray huge = "data: " + QByteArray(int(SseParser::kDefaultMaxSize) + 1, 'x');
  RawSsePeer peer({wire(kStreamHead), wire("event: e\ndata: before\n\n"), wire(huge), wire("\n\ndata: after\n\n")});
  const WireRun run = runAgainst(peer);
  // The block before the long line is kept, and "after" is not delivered though the peer goes on
  // to write it.
  ASSERT_EQ(run.blocks.size(), 1u);
  EXPECT_EQ(run.blocks[0], (SseBlock{"e", "before\n"}));
  ASSERT_EQ(run.errors.size(), 1u);
  EXPECT_EQ(run.errors[0].kind, SseErrorKind::Oversized);
  // The client let the connection go.
  EXPECT_TRUE(fakes::processEventsUntil([&] { return peer.closedByClient; }));
}

TEST(SseLogText, AddressesInATextLoseTheirQueryWhateverTheEncoding) {
  // An address is cut from its ? or # to the next blank, even when the query holds raw quotes and
  // brackets. The last text has both signs but no address, and stays whole.
  const std::pair<const char*, const char*> cases[] = {
      {"Error transferring http://h:1/_rig/v1/connection/sse?subscriptions=%5B%7B%22a%22%3A1%7D%5D - server replied: "
       "OK",
       "Error transferring http://h:1/_rig/v1/connection/sse - server replied: OK"},
      {R"(Error transferring https://h/p?subscriptions=[{"login_token":"T"}] - server replied: Gone)",
       "Error transferring https://h/p - server replied: Gone"},
      {"see https://h/p#frag and http://other/x?y=1", "see https://h/p and http://other/x"},
      {"no address here? none# at all", "no address here? none# at all"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(sseLogText(text), expected);
  }
}

}  // namespace
