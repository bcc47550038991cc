#pragma once

// The median-cut palette of an image and its swatches for the standard targets (light, normal and
// dark; vibrant and muted), chosen as the common mobile palette library does it.

#include <QImage>
#include <QRgb>
#include <QString>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QCoro/QCoroTask>

namespace vorlane {

class PaletteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PaletteSwatch {
  QRgb rgb = 0;
  int population = 0;
  bool operator==(const PaletteSwatch&) const = default;
};

struct ImagePalette {
  std::vector<PaletteSwatch> swatches;
  std::optional<PaletteSwatch> lightVibrant, vibrant, darkVibrant, lightMuted, muted, darkMuted;
};

// Hue in degrees, saturation and lightness in 0..1, as the palette scores them.
struct PaletteHsl {
  float h = 0, s = 0, l = 0;
};
PaletteHsl paletteHslOf(QRgb rgb);

// At most `maxColors` colours of the pixels (alpha ignored), near-black, near-white and
// near-red-I-line colours left out; then the swatches of the six targets.
ImagePalette paletteFromPixels(const std::vector<QRgb>& pixels, int maxColors = 16);

// The pixel area the image is scaled down to before quantising.
inline constexpr int kPaletteResizeArea = 112 * 112;
// Decoding refuses images that would need more memory than this.
inline constexpr int kPaletteAllocationLimitMiB = 256;

// Decodes the file scaled to at most kPaletteResizeArea pixels, under the allocation limit, and
// computes its palette. Raises PaletteError for a file that is not an image that can be decoded.
ImagePalette paletteFromFile(const QString& path);
// The same on a worker.
QCoro::Task<ImagePalette> paletteFromFileAsync(QString path);

}  // namespace vorlane
