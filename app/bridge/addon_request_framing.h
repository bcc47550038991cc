#pragma once

// Where each request on an add-on connection ends, told from its bytes as they come, read as
// Qt's HTTP reader reads them (lines end in LF, with or without CR before it; what the reader
// skips before a request is skipped). Each byte is looked at once, however it is split. It
// refuses what the reader would hold without bound or read wrong: a head over its limit, or one
// with more header fields than the reader takes (431); a body over the cap (413).

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace vorlane {

// Why a request was not handled: its status and what the log says of it.
struct AddonRefusal {
  int status = 403;
  const char* reason = "";
};

class AddonRequestFraming {
 public:
  static constexpr qint64 kMaxBodyBytes = 1 << 20;
  // A request's line and headers, their ending blank line included.
  static constexpr qsizetype kMaxHeadBytes = 96 * 1024;
  // Qt's reader gives no header at all of a head with more fields than this.
  static constexpr int kMaxHeaderFields = 100;

  // Takes the next bytes. Once a refusal is given nothing more is taken.
  std::optional<AddonRefusal> take(QByteArrayView bytes);
  // The handler has a request whose body had no length: the next bytes begin a head.
  void unsizedBodyEnded();

  // A request has begun and has not come whole.
  bool midRequest() const { return phase_ != Phase::Header || !head_.isEmpty(); }
  // Within a body of unknown length, whose end the reader tells.
  bool inUnsizedBody() const { return phase_ == Phase::UnsizedBody; }
  // Requests whose head and sized body have come whole.
  std::uint64_t requestsEnded() const { return ended_; }

 private:
  enum class Phase { Header, SizedBody, UnsizedBody };

  // Where in `bytes` the head ends, past its blank line, looking at [from, limit); -1 when not there.
  qsizetype headEnd(QByteArrayView bytes, qsizetype from, qsizetype limit) const;
  std::optional<AddonRefusal> endHead();

  Phase phase_ = Phase::Header;
  QByteArray head_;
  qint64 bodyLeft_ = 0;
  qint64 bodySeen_ = 0;
  std::uint64_t ended_ = 0;
  bool refused_ = false;
};

}  // namespace vorlane
