/*
 * Follows the bytes of one connection through its HTTP requests without building them: it finds
 * where each head ends, reads from it how the body is delimited, and counts body bytes against a
 * cap. State carries over between calls, so a request may arrive in pieces of any size, or several
 * in one piece. The end of a chunked body is not detected here; the caller has to report it before
 * the next head can be recognised.
 */
#include "app/bridge/addon_request_framing.h"

#include <QList>

#include <algorithm>

namespace vorlane {

namespace {

// What Qt's reader skips before a request.
bool addonSkippedBeforeRequest(char c) { return c == '\v' || c == '\n' || c == '\r' || c == ' ' || c == '\t'; }

}  // namespace

std::optional<AddonRefusal> AddonRequestFraming::take(QByteArrayView bytes) {
  // A refusal is returned once; later bytes are ignored.
  if (refused_) return std::nullopt;
  qsizetype at = 0;
  while (at < bytes.size()) {
    if (phase_ == Phase::Header) {
      if (head_.isEmpty()) {
        while (at < bytes.size() && addonSkippedBeforeRequest(bytes[at])) ++at;
        if (at == bytes.size()) break;
      }
      const qsizetype before = head_.size();
      // Looks no further than the room left under the cap, so a head ending exactly at the cap
      // still passes.
      const qsizetype limit = std::min(bytes.size(), at + (kMaxHeadBytes - before));
      const qsizetype end = headEnd(bytes, at, limit);
      if (end < 0) {
        head_.append(bytes.sliced(at, limit - at));
        // Qt's reader would keep the head for as long as its bytes come.
        if (head_.size() >= kMaxHeadBytes) {
          refused_ = true;
          return AddonRefusal{431, "a request head over 96 KiB"};
        }
        break;
      }
      head_.append(bytes.sliced(at, end - at));
      at = end;
      if (auto refusal = endHead()) {
        refused_ = true;
        return refusal;
      }
    } else if (phase_ == Phase::SizedBody) {
      // Bytes past the body stay for the next head: with 10 left and 15 at hand, 10 are taken and
      // 5 start the next request.
      const qint64 take = std::min<qint64>(bodyLeft_, bytes.size() - at);
      bodyLeft_ -= take;
      at += take;
      if (bodyLeft_ == 0) {
        phase_ = Phase::Header;
        ++ended_;
      }
    } else {
      // Raw bytes are counted, chunk-size lines included.
      bodySeen_ += bytes.size() - at;
      at = bytes.size();
      if (bodySeen_ > kMaxBodyBytes) {
        refused_ = true;
        return AddonRefusal{413, "a body over 1 MiB"};
      }
    }
  }
  return std::nullopt;
}

// Does nothing outside an unsized body, and leaves `ended_` as it is.
void AddonRequestFraming::unsizedBodyEnded() {
  if (phase_ != Phase::UnsizedBody) return;
  phase_ = Phase::Header;
  bodySeen_ = 0;
}

qsizetype AddonRequestFraming::headEnd(QByteArrayView bytes, qsizetype from, qsizetype limit) const {
  // The head read so far, then these bytes: the character `back` places before bytes[i].
  const auto before = [&](qsizetype i, qsizetype back) -> char {
    const qsizetype k = i - back;
    if (k >= from) return bytes[k];
    // Lets a blank line split between calls be found: with "\r\n\r" in `head_` and "\n" arriving,
    // the two characters before it come from `head_`.
    const qsizetype inHead = head_.size() - (from - k);
    return inHead >= 0 ? head_[inHead] : '\0';
  };
  for (qsizetype i = bytes.indexOf('\n', from); i >= 0 && i < limit; i = bytes.indexOf('\n', i + 1)) {
    if (before(i, 1) == '\n' || (before(i, 1) == '\r' && before(i, 2) == '\n')) return i + 1;
  }
  return -1;
}

std::optional<AddonRefusal> AddonRequestFraming::endHead() {
  qint64 length = 0;
  bool chunked = false;
  int fields = 0;
  const QList<QByteArray> lines = head_.split('\n');
  // The request line, then a field a line, up to the blank line.
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray& line = lines[i];
    if (line.isEmpty() || line == "\r") continue;
    ++fields;
    const qsizetype colon = line.indexOf(':');
    if (colon < 0) continue;
    const QByteArray name = line.left(colon).trimmed();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
      bool ok = false;
      const qint64 n = value.toLongLong(&ok);
      // A length too large to read as a number is too large to take.
      if (!ok || n < 0) length = value.isEmpty() ? length : kMaxBodyBytes + 1;
      else length = std::max(length, n);
    } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
      chunked = chunked || value.toLower().contains("chunked");
    }
  }
  head_.clear();
  if (fields > kMaxHeaderFields) return AddonRefusal{431, "a request head of more than 100 header fields"};
  if (length > kMaxBodyBytes) return AddonRefusal{413, "a body over 1 MiB"};
  // Chunked wins over a length, though a length over the cap has already been refused.
  if (chunked) {
    phase_ = Phase::UnsizedBody;
    bodySeen_ = 0;
  } else if (length > 0) {
    phase_ = Phase::SizedBody;
    bodyLeft_ = length;
  } else {
    // With no body, the request ends with its head and the phase stays Header.
    ++ended_;
  }
  return std::nullopt;
}

}  // namespace vorlane
