// Decoding a large photo for a small view: at the view's decode size against at full size, in
// one run. Counters give the decoded bytes, which is what the memory cache keeps.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include "app/platform/network_image_cache.h"

namespace {

QByteArray imageBenchPhoto() {
  static const QByteArray bytes = [] {
    QImage image(3000, 2000, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 3000, 2000);
    g.setColorAt(0, QColor("#316BFF"));
    g.setColorAt(1, QColor("#3DFCA6"));
    p.fillRect(image.rect(), g);
    for (int i = 0; i < 400; ++i)
      p.fillRect((i * 97) % 2900, (i * 53) % 1900, 60, 40, QColor::fromHsv(i % 360, 200, 220));
    p.end();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return out;
  }();
  return bytes;
}

void decodeAt(benchmark::State& state, QSize size) {
  const QByteArray photo = imageBenchPhoto();
  qint64 bytes = 0;
  for (auto _ : state) {
    const QImage image = vorlane::NetworkImageCache::decode(photo, size);
    bytes = image.sizeInBytes();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["decoded_bytes"] = static_cast<double>(bytes);
}

void BM_DecodeFullSize(benchmark::State& state) { decodeAt(state, {}); }
void BM_DecodeForAvatar(benchmark::State& state) { decodeAt(state, {80, 80}); }
void BM_DecodeForCard(benchmark::State& state) { decodeAt(state, {500, 500}); }
BENCHMARK(BM_DecodeFullSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeForAvatar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeForCard)->Unit(benchmark::kMillisecond);

}  // namespace
