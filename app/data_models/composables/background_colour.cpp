#include "app/data_models/composables/background_colour.h"

#include <mutex>
#include <set>

#include <QString>

#include "app/utils/instant.h"
#include "app/utils/logging.h"
#include "app/utils/string_extension.h"

namespace vorlane {

namespace background_colour {
namespace {

// Views ask for the colour on every repaint; one line per bad text is enough.
bool firstFailure(const std::string& text) {
  static std::mutex mutex;
  static std::set<std::string> seen;
  const std::lock_guard lock(mutex);
  return seen.insert(text).second;
}

}  // namespace
}  // namespace background_colour

std::optional<QColor> backgroundColourFromHex(const std::optional<std::string>& hex) {
  if (!hex) return std::nullopt;
  try {
    return StringExtension::fromHexString(QString::fromStdString(*hex));
  } catch (const FormatError& e) {
    if (background_colour::firstFailure(*hex)) Logger::get("background_colour").warning(std::string(e.what()));
    return std::nullopt;
  }
}

}  // namespace vorlane
