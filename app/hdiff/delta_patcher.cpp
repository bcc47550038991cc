#include "app/hdiff/delta_patcher.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "app/hdiff/file_io.h"
#include "app/hdiff/packed_uint.h"
#include "app/hdiff/section_reader.h"

namespace vorlane::hdiff {

namespace {

constexpr size_t kChunk = size_t{1} << 18;
constexpr size_t kGrowStep = size_t{1} << 20;

[[noreturn]] void corrupt(const char* what) { fail(Failure::Corrupt, what); }

// HDIFF13 differences: a run-length code over a stream one byte per new byte.
class RleDiffDecoder {
 public:
  RleDiffDecoder(SectionReader& ctrl, SectionReader& code) : ctrl_(ctrl), code_(code) {}

  void skip(uint64_t n) {
    while (n > 0) {
      if (left_ == 0) load();
      const uint64_t take = std::min(n, left_);
      if (type_ == 3) {
        for (uint64_t done = 0; done < take;) {
          const uint8_t* p = nullptr;
          const size_t got = code_.peek(&p, static_cast<size_t>(std::min<uint64_t>(take - done, kChunk)));
          if (got == 0) corrupt("difference code ends early");
          code_.skip(got);
          done += got;
        }
      }
      left_ -= take;
      n -= take;
    }
  }

  void addTo(uint8_t* buf, size_t n) {
    while (n > 0) {
      if (left_ == 0) load();
      size_t take = static_cast<size_t>(std::min<uint64_t>(n, left_));
      switch (type_) {
        case 0:
          break;
        case 1:
          for (size_t i = 0; i < take; ++i) buf[i] = static_cast<uint8_t>(buf[i] - 1);
          break;
        case 2:
          for (size_t i = 0; i < take; ++i) buf[i] = static_cast<uint8_t>(buf[i] + value_);
          break;
        default: {
          const uint8_t* p = nullptr;
          take = code_.peek(&p, take);
          if (take == 0) corrupt("difference code ends early");
          for (size_t i = 0; i < take; ++i) buf[i] = static_cast<uint8_t>(buf[i] + p[i]);
          code_.skip(take);
        }
      }
      buf += take;
      n -= take;
      left_ -= take;
    }
  }

  void finish() const {
    if (left_ != 0 || ctrl_.remaining() != 0) corrupt("difference control longer than the new data");
  }

 private:
  void load() {
    const auto e = readPackedUint([this] { return ctrl_.next(); }, 2);
    if (!e) corrupt("difference control ends early");
    if (e->value == std::numeric_limits<uint64_t>::max()) corrupt("difference run too long");
    left_ = e->value + 1;
    type_ = e->tag;
    if (type_ == 2) value_ = code_.byte();
  }

  SectionReader& ctrl_;
  SectionReader& code_;
  uint64_t left_ = 0;
  unsigned type_ = 0;
  uint8_t value_ = 0;
};

// HDIFFSF20 differences of one step: alternating zero runs and literal runs, zero run first.
class Rle0Decoder {
 public:
  Rle0Decoder(const uint8_t* data, size_t size) : pos_(data), end_(data + size) {}

  void addTo(uint8_t* buf, size_t n) {
    while (n > 0) {
      if (zeros_ > 0) {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(n, zeros_));
        zeros_ -= take;
        buf += take;
        n -= take;
      } else if (literals_ > 0) {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(n, literals_));
        for (size_t i = 0; i < take; ++i) buf[i] = static_cast<uint8_t>(buf[i] + pos_[i]);
        pos_ += take;
        literals_ -= take;
        buf += take;
        n -= take;
      } else {
        const auto v = decodePackedUint(pos_, end_);
        if (!v) corrupt("step differences end early");
        if (expectZeros_) {
          zeros_ = v->value;
        } else {
          if (v->value > static_cast<uint64_t>(end_ - pos_)) corrupt("step literal run passes the step end");
          literals_ = v->value;
        }
        expectZeros_ = !expectZeros_;
      }
    }
  }

 private:
  const uint8_t* pos_;
  const uint8_t* end_;
  uint64_t zeros_ = 0;
  uint64_t literals_ = 0;
  bool expectZeros_ = true;
};

void copyLiteral(SectionReader& from, uint64_t n, ByteSink& out) {
  while (n > 0) {
    const uint8_t* p = nullptr;
    const size_t got = from.peek(&p, static_cast<size_t>(std::min<uint64_t>(n, kChunk)));
    if (got == 0) corrupt("new data ends early");
    out.write(p, got);
    from.skip(got);
    n -= got;
  }
}

template <typename Diff>
void copyCover(const OldContent& old, uint64_t oldPos, uint64_t length, Diff& diff, std::vector<uint8_t>& buf,
               ByteSink& out) {
  while (length > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(length, buf.size()));
    old.read(oldPos, buf.data(), n);
    diff.addTo(buf.data(), n);
    out.write(buf.data(), n);
    oldPos += n;
    length -= n;
  }
}

struct CoverCursor {
  uint64_t lastOldEnd = 0;
  uint64_t lastNewEnd = 0;
};

struct DecodedCover {
  uint64_t oldPos;
  uint64_t newPos;
  uint64_t length;
};

// Resolves one record against the end of the previous cover and checks it against both sizes.
DecodedCover resolveCover(const PackedUint& oldDelta, uint64_t newGap, uint64_t length, const CoverCursor& at,
                          const DeltaHeader& h) {
  DecodedCover c{};
  if (oldDelta.tag) {
    if (oldDelta.value > at.lastOldEnd) corrupt("cover starts before the old data");
    c.oldPos = at.lastOldEnd - oldDelta.value;
  } else {
    if (oldDelta.value > h.oldSize - std::min(at.lastOldEnd, h.oldSize)) corrupt("cover starts past the old data");
    c.oldPos = at.lastOldEnd + oldDelta.value;
  }
  if (newGap > h.newSize - at.lastNewEnd) corrupt("cover starts past the new data");
  c.newPos = at.lastNewEnd + newGap;
  c.length = length;
  if (length > h.newSize - c.newPos) corrupt("cover ends past the new data");
  if (length > h.oldSize - c.oldPos) corrupt("cover ends past the old data");
  return c;
}

void applyHdiff13(const InputFile& delta, const DeltaHeader& h, const OldContent& old, ByteSink& out) {
  uint64_t offset = h.dataOffset;
  auto open = [&](const SectionInfo& s) {
    auto r =
        std::make_unique<SectionReader>(delta, offset, s.storedSize(), s.size, s.compressedSize != 0, Failure::Corrupt);
    offset += s.storedSize();
    return r;
  };
  auto covers = open(h.sections[0]);
  auto ctrl = open(h.sections[1]);
  auto code = open(h.sections[2]);
  auto data = open(h.sections[3]);
  RleDiffDecoder diff(*ctrl, *code);
  std::vector<uint8_t> buf(kChunk);

  CoverCursor at;
  auto next = [&] { return covers->next(); };
  for (uint64_t i = 0; i < h.coverCount; ++i) {
    const auto oldDelta = readPackedUint(next, 1);
    const auto newGap = readPackedUint(next);
    const auto length = readPackedUint(next);
    if (!oldDelta || !newGap || !length) corrupt("cover records end early");
    const DecodedCover c = resolveCover(*oldDelta, newGap->value, length->value, at, h);
    copyLiteral(*data, newGap->value, out);
    diff.skip(newGap->value);
    copyCover(old, c.oldPos, c.length, diff, buf, out);
    at.lastOldEnd = c.oldPos + c.length;
    at.lastNewEnd = c.newPos + c.length;
  }
  const uint64_t tail = h.newSize - at.lastNewEnd;
  copyLiteral(*data, tail, out);
  diff.skip(tail);

  if (covers->remaining() != 0) corrupt("more cover records than announced");
  diff.finish();
  if (code->remaining() != 0) corrupt("difference code left unread");
  if (data->remaining() != 0) corrupt("new data left unread");
  covers->finish();
  ctrl->finish();
  code->finish();
  data->finish();
}

void readBlock(SectionReader& from, uint64_t n, std::vector<uint8_t>& buf) {
  if (n > from.remaining()) corrupt("step passes the end of the stream");
  buf.clear();
  // Grown as the bytes arrive, so that a lying size cannot make us allocate more than the data.
  while (buf.size() < n) {
    const size_t at = buf.size();
    const size_t take = static_cast<size_t>(std::min<uint64_t>(n - at, kGrowStep));
    buf.resize(at + take);
    from.read(buf.data() + at, take);
  }
}

void applySf20(const InputFile& delta, const DeltaHeader& h, const OldContent& old, ByteSink& out) {
  const bool compressed = h.streamCompressedSize != 0;
  SectionReader stream(delta, h.dataOffset, compressed ? h.streamCompressedSize : h.streamSize, h.streamSize,
                       compressed, Failure::Corrupt);
  std::vector<uint8_t> coverBytes, rleBytes, buf(kChunk);
  auto next = [&] { return stream.next(); };
  uint64_t left = h.coverCount;
  CoverCursor at;
  while (left > 0) {
    const auto coverSize = readPackedUint(next);
    const auto rleSize = readPackedUint(next);
    if (!coverSize || !rleSize) corrupt("step header ends early");
    if (coverSize->value > h.stepMemSize || rleSize->value > h.stepMemSize ||
        coverSize->value + rleSize->value > h.stepMemSize)
      corrupt("step larger than announced");
    readBlock(stream, coverSize->value, coverBytes);
    readBlock(stream, rleSize->value, rleBytes);
    Rle0Decoder diff(rleBytes.data(), rleBytes.size());
    const uint8_t* p = coverBytes.data();
    const uint8_t* end = p + coverBytes.size();
    while (p < end) {
      if (left == 0) corrupt("more cover records than announced");
      const auto oldDelta = decodePackedUint(p, end, 1);
      const auto newGap = oldDelta ? decodePackedUint(p, end) : std::nullopt;
      const auto length = newGap ? decodePackedUint(p, end) : std::nullopt;
      if (!length) corrupt("cover record cut by the step end");
      const DecodedCover c = resolveCover(*oldDelta, newGap->value, length->value, at, h);
      copyLiteral(stream, newGap->value, out);
      --left;
      if (c.length > 0)
        copyCover(old, c.oldPos, c.length, diff, buf, out);
      else if (left != 0)
        corrupt("empty cover before the last one");
      at.lastOldEnd = c.oldPos + c.length;
      at.lastNewEnd = c.newPos + c.length;
    }
  }
  if (at.lastNewEnd != h.newSize) corrupt("covers end before the new data");
  if (stream.remaining() != 0) corrupt("stream data left unread");
  stream.finish();
}

}  // namespace

void DeltaPatcher::apply(const InputFile& delta, const DeltaHeader& header, const OldContent& old, ByteSink& out) {
  if (header.oldSize != old.size()) fail(Failure::OldSize, "old content is not the size this delta was made for");
  if (header.format == DeltaFormat::Hdiff13)
    applyHdiff13(delta, header, old, out);
  else
    applySf20(delta, header, old, out);
}

}  // namespace vorlane::hdiff
