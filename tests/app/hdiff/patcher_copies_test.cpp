// Where the patcher's copies land. The kernel copies into a place 1 to 31 bytes past the source's
// place in a page several times slower, and the old file's covers land anywhere; the page cache
// takes writes that start on large multiples in large folios. Unchanged old bytes are spliced
// from file to file, through a pipe.

#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cstring>
#include <utility>
#include <vector>

#include "app/hdiff/byte_sink.h"
#include "app/hdiff/delta_header.h"
#include "app/hdiff/delta_patcher.h"
#include "app/hdiff/file_io.h"
#include "tests/app/hdiff/hdiff_test_util.h"

namespace vorlane::hdiff::testing {
namespace {

constexpr qsizetype kKiB = 1024;

// Records, for each read, how far past its source's place in a page the bytes landed. `fd` is what
// it shows as its file.
class RecordingOld final : public OldContent {
 public:
  explicit RecordingOld(const QByteArray& bytes, int fd = -1) : bytes_(bytes), fd_(fd) {}
  uint64_t size() const override { return static_cast<uint64_t>(bytes_.size()); }
  int fd() const override { return fd_; }
  void read(uint64_t pos, uint8_t* dst, size_t n) const override {
    std::memcpy(dst, bytes_.constData() + pos, n);
    landed.push_back((reinterpret_cast<uintptr_t>(dst) - pos) & 4095);
  }
  mutable std::vector<uint64_t> landed;

 private:
  QByteArray bytes_;
  int fd_;
};

class RecordingSink final : public OutputSink {
 public:
  void writeAt(uint64_t offset, const uint8_t* data, size_t n) override {
    if (static_cast<qsizetype>(offset + n) > bytes.size()) bytes.resize(static_cast<qsizetype>(offset + n));
    std::memcpy(bytes.data() + offset, data, n);
    writes.emplace_back(offset, offset + n);
  }
  QByteArray bytes;
  std::vector<std::pair<uint64_t, uint64_t>> writes;
};

QByteArray withEdits(const QByteArray& data, const std::vector<qsizetype>& inserts) {
  QByteArray out = data;
  qsizetype at = 700 * kKiB;
  for (const qsizetype n : inserts) {
    if (n > 0) out.insert(at, randomBytes(static_cast<size_t>(n), static_cast<uint32_t>(at)));
    else out.remove(at, -n);
    at += 1024 * kKiB;
  }
  return out;
}

// Our delta of the pair, opened.
std::unique_ptr<InputFile> deltaOf(const QTemporaryDir& tmp, const QByteArray& oldData, const QByteArray& newData) {
  const std::string old = tmp.filePath("old").toStdString(), neu = tmp.filePath("new").toStdString();
  const std::string diff = tmp.filePath("diff").toStdString();
  fakes::touchFile(QString::fromStdString(old), oldData);
  fakes::touchFile(QString::fromStdString(neu), newData);
  if (runHdiffz({"-f", "-c-zstd-0", old, neu, diff}) != 0) return nullptr;
  std::string error;
  return InputFile::open(diff, &error);
}

// Edits that move the rest of the file against the old one by amounts that put the next cover's
// bytes 20 past their place in a page: directly, after the buffer moved by half a page, and after
// a deletion. Covers are longer than a piece, so that reads follow others in the buffer.
TEST(HdiffPatcherCopies, OldReadsNeverLandJustPastTheirPlaceAndWritesStartOnLargeMultiples) {
  struct Case {
    const char* name;
    std::vector<qsizetype> inserts;  // bytes inserted (negative: deleted) at 700 KiB, 1.7 MiB, ...
  };
  const std::vector<Case> cases = {
      {"20 inserted", {20}},
      {"20, then 2,048 more", {20, 2048}},
      {"20, then 2,048 more, then 2,048 more", {20, 2048, 2048}},
      {"4,076 deleted", {-4076}},
      {"1, then 30 more inserted", {1, 30}},
  };
  constexpr uint64_t kLarge = 256 * kKiB;
  QTemporaryDir tmp;
  const QByteArray oldData = randomBytes(4 * 1024 * kKiB, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray newData = withEdits(oldData, c.inserts);
    const auto delta = deltaOf(tmp, oldData, newData);
    ASSERT_TRUE(delta);
    const DeltaHeader header = readDeltaHeader(*delta);
    RecordingOld oldContent(oldData);
    RecordingSink out;
    DeltaPatcher::apply(*delta, header, oldContent, out);
    EXPECT_TRUE(out.bytes == newData);
    ASSERT_GT(oldContent.landed.size(), c.inserts.size());
    for (const uint64_t past : oldContent.landed) EXPECT_FALSE(past >= 1 && past < 32) << past;
    ASSERT_GT(out.writes.size(), 2u);
    for (size_t i = 0; i + 1 < out.writes.size(); ++i) {
      EXPECT_EQ(out.writes[i].second % kLarge, 0u) << "write " << i << " ends at " << out.writes[i].second;
      EXPECT_EQ(out.writes[i + 1].first, out.writes[i].second);
    }
  }
}

// An old file its file system cannot splice from (here one that is no file at all) is read instead,
// into a real output file.
TEST(HdiffPatcherCopies, OldContentThatCannotBeSplicedIsRead) {
  QTemporaryDir tmp;
  const QByteArray oldData = randomBytes(3 * 1024 * kKiB, 2);
  const QByteArray newData = withEdits(oldData, {20, -300});
  const auto delta = deltaOf(tmp, oldData, newData);
  ASSERT_TRUE(delta);
  const int notAFile = ::epoll_create1(EPOLL_CLOEXEC);
  ASSERT_GE(notAFile, 0);
  RecordingOld oldContent(oldData, notAFile);
  AtomicFileWriter out;
  std::string error;
  ASSERT_TRUE(out.open(tmp.filePath("out").toStdString(), &error)) << error;
  FileOutputSink sink(out);
  DeltaPatcher::apply(*delta, readDeltaHeader(*delta), oldContent, sink);
  out.commit();
  ::close(notAFile);
  EXPECT_TRUE(fakes::fileBytes(tmp.filePath("out")) == newData);
}

// Pieces of a file and bytes of memory, in turn, through a pipe that takes a few of them at a time,
// into an output that takes splices and into one that does not (a file open for appending).
TEST(HdiffSplicedWrite, PiecesArriveInOrderThroughASmallPipe) {
  QTemporaryDir tmp;
  const QByteArray source = randomBytes(1024 * kKiB, 3), bytes = randomBytes(70 * kKiB, 4);
  fakes::touchFile(tmp.filePath("source"), source);
  std::string error;
  const auto file = InputFile::open(tmp.filePath("source").toStdString(), &error);
  ASSERT_TRUE(file) << error;
  const auto* memory = reinterpret_cast<const uint8_t*>(bytes.constData());
  for (const bool append : {false, true}) {
    SCOPED_TRACE(append ? "appending output" : "plain output");
    const QString outPath = tmp.filePath(append ? "appended" : "plain");
    const int out =
        ::open(outPath.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : 0), 0644);
    ASSERT_GE(out, 0);
    const auto write = SplicedWrite::make(64 * kKiB);
    ASSERT_TRUE(write);
    write->begin(out, 0);
    ASSERT_TRUE(write->addFile(file->fd(), 5, 300000));
    write->addBytes(memory, static_cast<size_t>(bytes.size()));
    ASSERT_TRUE(write->addFile(file->fd(), 700000, 200000));
    write->addBytes(memory, 10);
    write->finish();
    EXPECT_EQ(write->outputTakesSplices(), !append);
    // Past the end of the file: an error, not a short output.
    EXPECT_THROW(write->addFile(file->fd(), static_cast<uint64_t>(source.size()) - 10, 100), DeltaError);
    ::close(out);
    EXPECT_TRUE(fakes::fileBytes(outPath) ==
                source.mid(5, 300000) + bytes + source.mid(700000, 200000) + bytes.left(10));
  }
}

}  // namespace
}  // namespace vorlane::hdiff::testing
