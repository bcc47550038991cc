/*
 * Rewrites a delta made by the differ so that its compressed sections consist of several zstd
 * frames, then expects the patcher to rebuild the same new data from it. The helpers build single
 * frames, and reframed() takes the delta apart, packs its sections again and writes matching sizes
 * into the header. It also reports where one checksum byte lies, which the test later flips to see
 * the patcher refuse the file.
 */
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zstd.h>

#include <array>
#include <cstdint>
#include <vector>

#include "app/hdiff/packed_uint.h"
#include "tests/app/hdiff/hdiff_test_util.h"

namespace vorlane::hdiff::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// `more` must be a different vector from `out`, since inserting a vector's own range into itself
// is undefined.
void appendBytes(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// Low byte first, as zstd stores its frame fields: 0x184D2A53 becomes 53 2A 4D 18.
void appendLe32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A decoder skips such a frame by its length field. The result is 8 bytes longer than `size`, so a
// size of 0 still gives a valid frame of 8 bytes.
Bytes skippableFrame(size_t size) {
  Bytes f;
  appendLe32(f, 0x184D2A53);
  appendLe32(f, static_cast<uint32_t>(size));
  f.resize(f.size() + size, 0x5A);
  return f;
}

Bytes zstdFrame(const uint8_t* data, size_t size) {
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  // Makes zstd end the frame with a four-byte checksum of the content, which is why the last byte
  // of the returned vector belongs to the checksum.
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
  Bytes f(ZSTD_compressBound(size));
  const size_t n = ZSTD_compress2(cctx, f.data(), f.size(), data, size);
  ZSTD_freeCCtx(cctx);
  EXPECT_FALSE(ZSTD_isError(n));
  f.resize(n);
  return f;
}

// The delta with every compressed section laid out anew: skippable frames around two frames
// that carry checksums. `checksumAt`: a byte of a checksum.
QByteArray reframed(const QByteArray& delta, qsizetype* checksumAt) {
  const auto* begin = reinterpret_cast<const uint8_t*>(delta.constData());
  const uint8_t* end = begin + delta.size();
  // The header opens with a NUL-terminated type string. Three packed numbers follow, then four
  // pairs of plain and stored size, then the four sections in the same order; each decode moves
  // `pos` on.
  const uint8_t* pos = begin + delta.indexOf('\0') + 1;
  Bytes head(begin, pos);
  for (int i = 0; i < 3; ++i) appendPackedUint(head, decodePackedUint(pos, end)->value);
  std::array<uint64_t, 4> size{}, stored{};
  for (size_t i = 0; i < 4; ++i) {
    size[i] = decodePackedUint(pos, end)->value;
    stored[i] = decodePackedUint(pos, end)->value;
  }
  // Collected apart from `head`, because packed numbers vary in length and the header's final size
  // is known only after the last pair is written.
  Bytes body;
  size_t checksumInBody = 0;
  for (size_t i = 0; i < 4; ++i) {
    // A stored size of 0 marks a raw section, which takes up its plain size in the file and is
    // copied as it is.
    const uint64_t storedSize = stored[i] ? stored[i] : size[i];
    Bytes section(pos, pos + storedSize);
    pos += storedSize;
    if (stored[i] != 0) {
      Bytes plain(size[i]);
      EXPECT_EQ(ZSTD_decompress(plain.data(), plain.size(), section.data(), section.size()), size[i]);
      // An odd size puts the extra byte in the second frame: 5 bytes split into 2 and 3.
      const size_t half = plain.size() / 2;
      section = skippableFrame(200000);
      appendBytes(section, zstdFrame(plain.data(), half));
      appendBytes(section, skippableFrame(10));
      appendBytes(section, zstdFrame(plain.data() + half, plain.size() - half));
      // Notes the last byte of the second data frame in the first compressed section. Zero can
      // stand for "not set yet", as a real position lies behind the 200008 bytes of the leading
      // frame.
      if (checksumInBody == 0) checksumInBody = body.size() + section.size() - 1;
      appendBytes(section, skippableFrame(0));
    }
    appendPackedUint(head, size[i]);
    appendPackedUint(head, stored[i] ? section.size() : 0);
    appendBytes(body, section);
  }
  *checksumAt = static_cast<qsizetype>(head.size() + checksumInBody);
  appendBytes(head, body);
  return QByteArray(reinterpret_cast<const char*>(head.data()), static_cast<qsizetype>(head.size()));
}

// Other writers may split a section into several frames, with checksums and skippable frames:
// the patcher decodes them all, whatever the blocks' sizes against its own buffers.
TEST(HdiffSectionFrames, SeveralFramesChecksumsAndSkippableFramesApply) {
  QTemporaryDir tmp;
  const QByteArray old = textBytes(size_t{3} << 20, 7);
  QByteArray neu = old;
  // The last edit ends at 2781000, inside the 3145728 bytes of text. The 360000 random bytes make
  // for a large section.
  for (int i = 0; i < 12; ++i) overwrite(neu, qsizetype{i} * 250000 + 1000, randomBytes(30000, 100 + i));
  const QString oldPath = tmp.filePath("old"), newPath = tmp.filePath("new"), diffPath = tmp.filePath("diff");
  fakes::touchFile(oldPath, old);
  fakes::touchFile(newPath, neu);
  ASSERT_EQ(runHdiffz({"-f", "-c-zstd-0", oldPath.toStdString(), newPath.toStdString(), diffPath.toStdString()}), 0);
  const QByteArray delta = fakes::fileBytes(diffPath);
  qsizetype checksumAt = 0;
  const QByteArray framed = reframed(delta, &checksumAt);
  // Shows that at least one section was compressed and laid out anew; otherwise `checksumAt` would
  // not point at a checksum.
  ASSERT_GT(framed.size(), delta.size() + 200000);
  const QString framedPath = tmp.filePath("framed");
  fakes::touchFile(framedPath, framed);

  const QString out = tmp.filePath("out");
  EXPECT_EQ(runProgram(VORLANE_HPATCHZ_PATH, {"-f", oldPath, framedPath, out}), 0);
  EXPECT_EQ(fakes::fileBytes(out), neu);
  ASSERT_EQ(runHpatchz({"-f", oldPath.toStdString(), framedPath.toStdString(), out.toStdString()}), 0);
  EXPECT_EQ(fakes::fileBytes(out), neu);

  // A wrong checksum is a decoding error, and leaves no output.
  QFile::remove(out);
  QByteArray damaged = framed;
  // One flipped bit leaves the compressed data intact, so only comparing the checksum can reveal
  // it.
  damaged[checksumAt] = static_cast<char>(damaged[checksumAt] ^ 0x01);
  fakes::touchFile(framedPath, damaged);
  EXPECT_EQ(runProgram(VORLANE_HPATCHZ_PATH, {"-f", oldPath, framedPath, out}), 23);
  // The earlier output was removed above, so a file found here would come from the failed run.
  EXPECT_FALSE(QFile::exists(out));
}

}  // namespace
}  // namespace vorlane::hdiff::testing
