/*
 * Reduces an image to a few representative colours and picks one of them for each of six lightness
 * and saturation targets. Pixels are counted in a 15-bit histogram, near-black, near-white and
 * red-I-line colours are dropped, and what remains is cut into boxes whose weighted means become
 * the swatches. The swatches are then scored against the targets in a fixed order, each pick being
 * withheld from later targets. Files are decoded at a reduced size first, and the asynchronous
 * entry runs the same path on a worker, carrying a failure back as text to raise it again on the
 * awaiting side.
 */
#include "app/platform/image_palette.h"

#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <functional>
#include <set>
#include <variant>

namespace vorlane {

namespace palette {
namespace {

// Colours are quantised to five bits a channel: r << 10 | g << 5 | b.
constexpr int kQuantBits = 5;

// Widening leaves the new low bits zero: 8-bit 255 narrows to 31 and widens back to 248, not 255.
// Pure white thus ends at lightness 248/255, about 0.97, which still meets the white limit in
// ignored.
int wordWidth(int value, int current, int target) {
  const int widened = target > current ? value << (target - current) : value >> (current - target);
  return widened & ((1 << target) - 1);
}
int quantRed(int c) { return (c >> (kQuantBits * 2)) & 31; }
int quantGreen(int c) { return (c >> kQuantBits) & 31; }
int quantBlue(int c) { return c & 31; }
int quantized(QRgb rgb) {
  return wordWidth(qRed(rgb), 8, 5) << 10 | wordWidth(qGreen(rgb), 8, 5) << 5 | wordWidth(qBlue(rgb), 8, 5);
}
QRgb approximate(int r, int g, int b) { return qRgb(wordWidth(r, 5, 8), wordWidth(g, 5, 8), wordWidth(b, 5, 8)); }
QRgb approximate(int c) { return approximate(quantRed(c), quantGreen(c), quantBlue(c)); }

// The limits are inclusive. For example (200, 150, 120) has hue 22.5 and saturation about 0.42, so
// it counts as a red-I-line colour and is dropped.
bool ignored(QRgb rgb) {
  const PaletteHsl hsl = paletteHslOf(rgb);
  const bool black = hsl.l <= 0.05f;
  const bool white = hsl.l >= 0.95f;
  const bool redILine = hsl.h >= 10.0f && hsl.h <= 37.0f && hsl.s <= 0.82f;
  return black || white || redILine;
}

// An inclusive index range into colors_ with the channel bounds of the colours in it. The + 1 in
// each factor gives a box of one colour volume 1, not 0.
struct Box {
  int lower = 0, upper = 0, population = 0;
  int minR = 0, maxR = 0, minG = 0, maxG = 0, minB = 0, maxB = 0;
  int volume() const { return (maxR - minR + 1) * (maxG - minG + 1) * (maxB - minB + 1); }
  int colorCount() const { return upper + 1 - lower; }
};

// The constructor does all the work, and swatches() only reads the result. Boxes are disjoint
// ranges of colors_, so sorting inside one box leaves the others' contents alone.
class Quantizer {
 public:
  Quantizer(const std::vector<QRgb>& pixels, int maxColors) : histogram_(1 << 15, 0) {
    for (const QRgb p : pixels) ++histogram_[quantized(p)];
    for (int c = 0; c < static_cast<int>(histogram_.size()); ++c) {
      // Tested on the widened colour, the same value a swatch would carry. Zeroing the count also
      // keeps the colour out of every later population sum.
      if (histogram_[c] > 0 && ignored(approximate(c))) histogram_[c] = 0;
      if (histogram_[c] > 0) colors_.push_back(c);
    }
    // With few enough colours each one becomes a swatch with its own count and nothing is
    // averaged. No pixels, or only ignored ones, also end here, with no swatches.
    if (static_cast<int>(colors_.size()) <= maxColors) {
      for (const int c : colors_) swatches_.push_back({approximate(c), histogram_[c]});
    } else {
      quantize(maxColors);
    }
  }
  const std::vector<PaletteSwatch>& swatches() const { return swatches_; }

 private:
  void fit(Box& box) const {
    // Start values outside the channel range 0..31, so the first colour replaces both bounds.
    box.minR = box.minG = box.minB = 256;
    box.maxR = box.maxG = box.maxB = -1;
    box.population = 0;
    for (int i = box.lower; i <= box.upper; ++i) {
      const int c = colors_[i];
      box.population += histogram_[c];
      box.minR = std::min(box.minR, quantRed(c));
      box.maxR = std::max(box.maxR, quantRed(c));
      box.minG = std::min(box.minG, quantGreen(c));
      box.maxG = std::max(box.maxG, quantGreen(c));
      box.minB = std::min(box.minB, quantBlue(c));
      box.maxB = std::max(box.maxB, quantBlue(c));
    }
  }
  Box makeBox(int lower, int upper) const {
    Box b{lower, upper};
    fit(b);
    return b;
  }
  // Puts the chosen channel in the most significant place, so that sorting orders by it.
  void reorder(int dimension, int lower, int upper) {
    // Swaps red with green (1) or with blue (2); dimension 0 already has red on top and changes
    // nothing. Between the two calls in splitPoint the entries are not histogram indices, so no
    // count may be looked up with them.
    for (int i = lower; i <= upper; ++i) {
      const int c = colors_[i];
      if (dimension == 1) colors_[i] = quantGreen(c) << 10 | quantRed(c) << 5 | quantBlue(c);
      if (dimension == 2) colors_[i] = quantBlue(c) << 10 | quantGreen(c) << 5 | quantRed(c);
    }
  }
  // Returns the last index of the lower half after sorting the box along its longest channel; ties
  // prefer red, then green. The box must hold at least two colours, which quantize checks first.
  int splitPoint(Box& box) {
    const int r = box.maxR - box.minR, g = box.maxG - box.minG, b = box.maxB - box.minB;
    const int dimension = (r >= g && r >= b) ? 0 : (g >= r && g >= b) ? 1 : 2;
    reorder(dimension, box.lower, box.upper);
    std::sort(colors_.begin() + box.lower, colors_.begin() + box.upper + 1);
    reorder(dimension, box.lower, box.upper);  // the same swap undoes itself
    const int mid = box.population / 2;
    for (int i = box.lower, count = 0; i <= box.upper; ++i) {
      count += histogram_[colors_[i]];
      // Stopping at upper - 1 leaves at least one colour for the upper half. With counts 1, 1, 10
      // the middle is 6 and is reached at the third colour, so the split moves back to the second.
      if (count >= mid) return std::min(box.upper - 1, i);
    }
    return box.lower;
  }
  PaletteSwatch average(const Box& box) const {
    long long r = 0, g = 0, b = 0, total = 0;
    for (int i = box.lower; i <= box.upper; ++i) {
      const int c = colors_[i];
      const int pop = histogram_[c];
      total += pop;
      r += static_cast<long long>(pop) * quantRed(c);
      g += static_cast<long long>(pop) * quantGreen(c);
      b += static_cast<long long>(pop) * quantBlue(c);
    }
    const auto mean = [&](long long sum) {
      // Weighted mean on the 5-bit scale, rounded before widening: red 10 counted three times and
      // red 20 once give 12.5, then 13, then 104. The total is not zero because colors_ holds only
      // colours with a count.
      return static_cast<int>(std::lround(static_cast<float>(sum) / static_cast<float>(total)));
    };
    return {approximate(mean(r), mean(g), mean(b)), static_cast<int>(total)};
  }

  // A binary heap ordered as the library's priority queue orders it (largest volume first), so
  // that boxes of equal volume come out in the same order.
  void heapPush(std::vector<Box>& heap, Box box) const {
    heap.push_back(box);
    std::size_t k = heap.size() - 1;
    while (k > 0) {
      const std::size_t parent = (k - 1) / 2;
      // Stopping on equality leaves a new box below an older one of the same volume.
      if (heap[parent].volume() >= heap[k].volume()) break;
      std::swap(heap[parent], heap[k]);
      k = parent;
    }
  }
  // The heap must not be empty. The last box fills the hole at the root and sinks; positions from
  // half on have no children, so the walk ends there.
  Box heapPop(std::vector<Box>& heap) const {
    Box top = heap.front();
    Box last = heap.back();
    heap.pop_back();
    if (!heap.empty()) {
      std::size_t k = 0;
      const std::size_t half = heap.size() / 2;
      while (k < half) {
        std::size_t child = 2 * k + 1;
        // The right child is taken only when strictly larger, so equal children favour the left.
        if (child + 1 < heap.size() && heap[child].volume() < heap[child + 1].volume()) ++child;
        if (last.volume() >= heap[child].volume()) break;
        heap[k] = heap[child];
        k = child;
      }
      heap[k] = last;
    }
    return top;
  }

  // Each round takes out the box of largest volume and puts back its two halves, so the heap grows
  // by one box until it holds maxColors.
  void quantize(int maxColors) {
    std::vector<Box> heap;
    heapPush(heap, makeBox(0, static_cast<int>(colors_.size()) - 1));
    while (static_cast<int>(heap.size()) < maxColors) {
      Box box = heapPop(heap);
      // As the library does: the box that cannot be split is not put back.
      if (box.colorCount() <= 1) break;
      const int split = splitPoint(box);
      Box upper = makeBox(split + 1, box.upper);
      box.upper = split;
      // The lower half needs its bounds and population measured again; with the old ones its
      // volume would give it the wrong place in the heap.
      fit(box);
      heapPush(heap, upper);
      heapPush(heap, box);
    }
    for (const Box& box : heap) {
      const PaletteSwatch s = average(box);
      // An average can land on an excluded colour although none of its members was one, so there
      // may be fewer swatches than boxes.
      if (!ignored(s.rgb)) swatches_.push_back(s);
    }
  }

  std::vector<int> histogram_;
  std::vector<int> colors_;
  std::vector<PaletteSwatch> swatches_;
};

// The minimum and maximum are hard limits for a swatch; the target value between them only affects
// its score.
struct Target {
  float minS, targetS, maxS, minL, targetL, maxL;
};
// The weights add up to 1, the score of a swatch that hits both targets exactly and has the
// largest population.
constexpr float kWeightSaturation = 0.24f, kWeightLuma = 0.52f, kWeightPopulation = 0.24f;
// Light, normal and dark lightness; vibrant and muted saturation.
constexpr Target kLightVibrant{0.35f, 1.0f, 1.0f, 0.55f, 0.74f, 1.0f};
constexpr Target kVibrant{0.35f, 1.0f, 1.0f, 0.3f, 0.5f, 0.7f};
constexpr Target kDarkVibrant{0.35f, 1.0f, 1.0f, 0.0f, 0.26f, 0.45f};
constexpr Target kLightMuted{0.0f, 0.3f, 0.4f, 0.55f, 0.74f, 1.0f};
constexpr Target kMuted{0.0f, 0.3f, 0.4f, 0.3f, 0.5f, 0.7f};
constexpr Target kDarkMuted{0.0f, 0.3f, 0.4f, 0.0f, 0.26f, 0.45f};

}  // namespace
}  // namespace palette

PaletteHsl paletteHslOf(QRgb rgb) {
  const float rf = static_cast<float>(qRed(rgb)) / 255.0f;
  const float gf = static_cast<float>(qGreen(rgb)) / 255.0f;
  const float bf = static_cast<float>(qBlue(rgb)) / 255.0f;
  const float max = std::max({rf, gf, bf}), min = std::min({rf, gf, bf});
  const float delta = max - min;
  float h = 0, s = 0;
  const float l = (max + min) / 2.0f;
  // Greys keep hue and saturation 0. Skipping them also avoids dividing by a zero delta, and by
  // the zero saturation divisor of pure black and white.
  if (max != min) {
    if (max == rf) {
      h = std::fmod((gf - bf) / delta, 6.0f);
    } else if (max == gf) {
      h = ((bf - rf) / delta) + 2.0f;
    } else {
      h = ((rf - gf) / delta) + 4.0f;
    }
    s = delta / (1.0f - std::fabs(2.0f * l - 1.0f));
  }
  h = std::fmod(h * 60.0f, 360.0f);
  // Reds leaning to blue come out negative: (255, 0, 128) gives about -30 degrees, which becomes
  // about 330.
  if (h < 0) h += 360.0f;
  return {std::clamp(h, 0.0f, 360.0f), std::clamp(s, 0.0f, 1.0f), std::clamp(l, 0.0f, 1.0f)};
}

ImagePalette paletteFromPixels(const std::vector<QRgb>& pixels, int maxColors) {
  ImagePalette out;
  out.swatches = palette::Quantizer(pixels, maxColors).swatches();
  int maxPopulation = 1;
  for (const PaletteSwatch& s : out.swatches) maxPopulation = std::max(maxPopulation, s.population);
  std::set<QRgb> used;
  const auto select = [&](const palette::Target& t) -> std::optional<PaletteSwatch> {
    std::optional<PaletteSwatch> best;
    float bestScore = 0;
    for (const PaletteSwatch& s : out.swatches) {
      const PaletteHsl hsl = paletteHslOf(s.rgb);
      if (hsl.s < t.minS || hsl.s > t.maxS || hsl.l < t.minL || hsl.l > t.maxL || used.count(s.rgb)) continue;
      // For kVibrant, a swatch with saturation 0.8, lightness 0.4 and half the largest population
      // scores 0.24 * 0.8 + 0.52 * 0.9 + 0.24 * 0.5 = 0.78.
      const float score =
          palette::kWeightSaturation * (1 - std::fabs(hsl.s - t.targetS)) +
          palette::kWeightLuma * (1 - std::fabs(hsl.l - t.targetL)) +
          palette::kWeightPopulation * (static_cast<float>(s.population) / static_cast<float>(maxPopulation));
      // The first match is taken whatever its score; on a tie the earlier swatch stays.
      if (!best || score > bestScore) {
        best = s;
        bestScore = score;
      }
    }
    // Each target takes its colour from the ones the earlier targets left.
    if (best) used.insert(best->rgb);
    return best;
  };
  // The order of these calls matters because the target ranges overlap: saturation 0.35 to 0.4
  // fits vibrant and muted alike. A target without a fitting unused swatch stays empty.
  out.lightVibrant = select(palette::kLightVibrant);
  out.vibrant = select(palette::kVibrant);
  out.darkVibrant = select(palette::kDarkVibrant);
  out.lightMuted = select(palette::kLightMuted);
  out.muted = select(palette::kMuted);
  out.darkMuted = select(palette::kDarkMuted);
  return out;
}

ImagePalette paletteFromFile(const QString& path) {
  QImageReader reader(path);
  reader.setAllocationLimit(kPaletteAllocationLimitMiB);
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) {
    throw PaletteError("Cannot read image " + path.toStdString() + ": " + reader.errorString().toStdString());
  }
  const double area = static_cast<double>(size.width()) * size.height();
  if (area > kPaletteResizeArea) {
    // The square root spreads the area ratio over both sides: 4000 x 3000 gives about 0.0323 and a
    // scaled size of 130 x 97.
    const double ratio = std::sqrt(kPaletteResizeArea / area);
    reader.setScaledSize(QSize(std::max(1, static_cast<int>(std::ceil(size.width() * ratio))),
                               std::max(1, static_cast<int>(std::ceil(size.height() * ratio)))));
  }
  QImage image = reader.read();
  if (image.isNull())
    throw PaletteError("Cannot decode image " + path.toStdString() + ": " + reader.errorString().toStdString());
  // Gives every pixel the 32-bit QRgb layout that the cast on each scan line relies on.
  image = image.convertToFormat(QImage::Format_ARGB32);
  std::vector<QRgb> pixels;
  pixels.reserve(static_cast<std::size_t>(image.width()) * image.height());
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    pixels.insert(pixels.end(), line, line + image.width());
  }
  return paletteFromPixels(pixels);
}

namespace palette {
namespace {
using Outcome = std::variant<ImagePalette, std::string>;
// A worker's exception that is not a QException would reach the caller as QUnhandledException, so
// the message travels as a value instead.
Outcome outcomeOf(QString path) {
  try {
    return paletteFromFile(path);
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
}
}  // namespace
}  // namespace palette

// The path is taken by value so that the coroutine owns it. Any standard exception on the worker,
// not just PaletteError, arrives here as a PaletteError with the same message.
QCoro::Task<ImagePalette> paletteFromFileAsync(QString path) {
  palette::Outcome outcome = co_await QtConcurrent::run(palette::outcomeOf, std::move(path));
  if (auto* failure = std::get_if<std::string>(&outcome)) throw PaletteError(*failure);
  ImagePalette out = std::get<ImagePalette>(std::move(outcome));
  co_return out;
}

}  // namespace vorlane
