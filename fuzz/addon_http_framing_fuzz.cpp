// The add-on endpoint's framing of requests and its Host and Origin guard. The first bytes choose
// how the rest is split; whatever the split, the framing ends the same requests and gives the
// same refusal as when the bytes come at once, and a refusal is always one it may give. The
// head lines, read as headers, are refused unless one Host names the endpoint and no Origin comes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QPair>

#include "app/bridge/addon_http_server.h"
#include "app/bridge/addon_request_framing.h"

namespace {

[[noreturn]] void framingFuzzFault(const std::string& what) {
  std::fprintf(stderr, "add-on framing: %s\n", what.c_str());
  std::abort();
}

struct Framed {
  int status = 0;  // of the refusal, 0 for none
  std::uint64_t ended = 0;
  bool mid = false;
  bool unsized = false;

  bool operator==(const Framed&) const = default;
  std::string text() const {
    return std::to_string(status) + "/" + std::to_string(ended) + "/" + std::to_string(mid) + "/" +
           std::to_string(unsized);
  }
};

Framed frame(const QByteArray& bytes, const std::vector<qsizetype>& pieces) {
  vorlane::AddonRequestFraming framing;
  Framed out;
  qsizetype at = 0;
  for (std::size_t i = 0; at < bytes.size(); ++i) {
    const qsizetype n = pieces.empty() ? bytes.size() : std::min(pieces[i % pieces.size()], bytes.size() - at);
    if (const auto refusal = framing.take(QByteArrayView(bytes).sliced(at, n)); refusal && out.status == 0) {
      out.status = refusal->status;
    }
    at += n;
  }
  out.ended = framing.requestsEnded();
  out.mid = framing.midRequest();
  out.unsized = framing.inUnsizedBody();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first byte says how many of the next give the piece sizes.
  const std::size_t count = std::min<std::size_t>(data[0] % 8, size - 1);
  std::vector<qsizetype> pieces;
  for (std::size_t i = 1; i <= count; ++i) pieces.push_back(1 + data[i] % 64);
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1 + count), static_cast<qsizetype>(size - 1 - count));

  const Framed whole = frame(bytes, {});
  if (whole.status != 0 && whole.status != 413 && whole.status != 431) {
    framingFuzzFault("a refusal it may not give: " + whole.text());
  }
  if (whole.ended > static_cast<std::uint64_t>(bytes.count('\n'))) framingFuzzFault("more requests than lines");
  if (!pieces.empty()) {
    const Framed split = frame(bytes, pieces);
    if (!(split == whole)) framingFuzzFault("split " + split.text() + " but whole " + whole.text());
  }
  if (bytes.size() < vorlane::AddonRequestFraming::kMaxHeadBytes && bytes.count('\n') == 0 && whole.status != 0) {
    framingFuzzFault("a line under the limit refused");
  }

  // The lines as headers, as the reader hands them on.
  QList<QPair<QByteArray, QByteArray>> headers;
  int hosts = 0;
  bool origin = false;
  QByteArray host;
  for (const QByteArray& line : bytes.split('\n')) {
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    headers.push_back({line.left(colon), line.mid(colon + 1)});
    const QByteArray name = line.left(colon);
    if (name.compare("Host", Qt::CaseInsensitive) == 0) {
      ++hosts;
      host = line.mid(colon + 1).trimmed().toLower();
    }
    origin = origin || name.compare("Origin", Qt::CaseInsensitive) == 0;
  }
  const bool ours = hosts == 1 && (host == "127.0.0.1:9123" || host == "localhost:9123");
  const auto refusal = vorlane::refusalOf(headers, 9123);
  if (refusal.has_value() == (ours && !origin)) framingFuzzFault("the guard let through what it refuses, or not");
  if (refusal && refusal->status != 403) framingFuzzFault("a guard refusal not 403");
  return 0;
}
