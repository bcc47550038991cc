#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "app/hdiff/file_io.h"
#include "tests/app/hdiff/hdiff_test_util.h"

namespace vorlane::hdiff::testing {
namespace {

constexpr size_t kWindow = size_t{64} << 10;

struct Access {
  uint64_t pos;
  size_t n;
};

// The ways the passes over a file ask for its bytes: onwards and backwards in pieces, byte by
// byte, and jumping about with pieces of up to half the window, near both ends of the file too.
std::vector<Access> accesses(uint64_t size, int pattern) {
  std::vector<Access> out;
  std::mt19937_64 rng(static_cast<uint64_t>(pattern) + 1);
  auto add = [&](uint64_t pos, size_t n) {
    if (pos + n <= size) out.push_back({pos, n});
  };
  switch (pattern) {
    case 0:
      for (uint64_t at = 0; at < size; at += 256) add(at, std::min<uint64_t>(256, size - at));
      break;
    case 1:
      for (uint64_t end = size; end >= 257; end -= 256) add(end - 257, 257);
      break;
    case 2:
      for (uint64_t at = size / 3; at < size / 3 + 3 * kWindow; ++at) add(at, 1025);
      break;
    case 3:
      for (int i = 0; i < 3000; ++i) add(rng() % size, static_cast<size_t>(1 + rng() % (kWindow / 2)));
      break;
    default:
      for (const uint64_t at : {uint64_t{0}, size - std::min<uint64_t>(size, kWindow / 2), uint64_t{1}, size - 1,
                                size / 2, size / 2 - std::min<uint64_t>(size / 2, 5000)})
        add(at, static_cast<size_t>(std::min<uint64_t>(kWindow / 2, size - at)));
      for (int i = 0; i < 2000; ++i) {  // runs that go on from each other, then a jump
        const uint64_t at = rng() % size;
        for (uint64_t k = 0, n = 4096; k < 6; ++k, n *= 2) add(at + (n - 4096), 4096);
        for (uint64_t k = 1; k < 6; ++k) add(at > k * 4096 ? at - k * 4096 : 0, 4096);
      }
  }
  return out;
}

// Whatever the order of the asks, each one gets the file's bytes.
TEST(WindowReader, GivesTheFilesBytesForEveryWayOfAsking) {
  QTemporaryDir tmp;
  for (const uint64_t size : {uint64_t{5000}, uint64_t{3} << 20}) {
    const QByteArray data = randomBytes(size, static_cast<uint32_t>(size));
    const QString path = tmp.filePath(QString::number(size));
    fakes::touchFile(path, data);
    std::string error;
    const auto file = MappedFile::open(path.toStdString(), &error);
    ASSERT_TRUE(file) << error;
    for (int pattern = 0; pattern < 5; ++pattern) {
      SCOPED_TRACE(::testing::Message() << "size " << size << ", pattern " << pattern);
      WindowReader reader(file->bytes(), kWindow);
      for (const Access& a : accesses(size, pattern)) {
        const uint8_t* got = reader.at(a.pos, a.n);
        ASSERT_EQ(std::memcmp(got, data.constData() + a.pos, a.n), 0) << "at " << a.pos << ", " << a.n << " bytes";
      }
    }
  }
}

}  // namespace
}  // namespace vorlane::hdiff::testing
