#pragma once

// The asset holders against the fake cloud: a signed-in container with a real cache database, a
// clock of the test's own, and what the fake received.

#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "app/platform/preferences_store.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/utils/clock.h"
#include "app/utils/json.h"
#include "tests/support/folder_overrides.h"
#include "tests/support/upload_cloud.h"

namespace vorlane::fakes {

struct AssetCloud {
  QTemporaryDir home;
  std::shared_ptr<ManualTime> clock = std::make_shared<ManualTime>();
  UploadCloud cloud{{
      state::overrideWithValue(clockProvider, std::shared_ptr<Clock>(clock)),
      state::overrideWithValue(
          preferencesProvider,
          std::shared_ptr<PreferencesStore>(std::make_shared<QtPreferencesStore>(home.filePath("prefs.ini")))),
      folderAt(localDatabaseDirectoryProvider, home.filePath("local_database")),
  }};
  state::Container& c() { return *cloud.container; }
  fake_cloud::FakeCloud& fake() { return cloud.session.cloud; }

  // The variables of each GraphQL request of an operation, as sent.
  std::vector<std::string> variablesOf(const std::string& operation) {
    std::vector<std::string> out;
    for (const auto& r : fake().graphqlRequests(operation))
      out.push_back(Json::parse(r.body.toStdString())["variables"].dump());
    return out;
  }
  // A PNG of one colour, or of two halves.
  QString writePng(const QString& name, QRgb colour, QRgb second, QSize size = {64, 64}) {
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, x < size.width() / 2 ? colour : second);
    }
    const QString path = cloud.files.filePath(name);
    image.save(path, "PNG");
    return path;
  }
};

}  // namespace vorlane::fakes
