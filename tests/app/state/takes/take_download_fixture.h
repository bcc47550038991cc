#pragma once

// A take download holder against the fake cloud over real HTTP: the take's files put on its
// download host at signed addresses, the dependency and temporary download folders in a
// temporary folder, every published state and log line kept.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/data_models/composables/dep_helpers.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/takes/take_download_controller.h"
#include "app/utils/logging.h"
#include "app/utils/path_helpers.h"
#include "tests/support/account_fixture.h"
#include "tests/support/archive_fixture.h"
#include "tests/support/folder_overrides.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_files.h"

namespace vorlane::test {

// Bytes of a given size that differ by seed.
inline QByteArray takeBytes(const char* head, int size, int seed) {
  QByteArray bytes(head);
  while (bytes.size() < size) bytes.append(char((bytes.size() * 13 + seed * 29) & 0xff));
  return bytes;
}

struct TakeDownloadFixture {
  static constexpr std::int64_t kTakeId = 7001;

  fakes::AccountFixture f;
  std::int64_t takeId = kTakeId;
  QTemporaryDir files;
  QString deps = files.filePath("deps") + "/";
  QString downloads = files.filePath("tmp/downloads");
  std::unique_ptr<state::Container> c;
  std::vector<TakeDownloadState> seen;
  std::optional<state::Subscription> sub;
  test::LogCapture logs{{.levels = {{"take_download_controller", LogLevel::Finest}}}};

  explicit TakeDownloadFixture(std::vector<state::Override> extra = {}) {
    extra.push_back(fakes::folderAt(depsPathProvider, deps));
    extra.push_back(fakes::folderAt(tmpDownloadDirectoryProvider, downloads));
    c = f.makeContainer(std::move(extra));
  }
  ~TakeDownloadFixture() {
    sub.reset();
    c.reset();
  }

  static Take take() {
    Take t;
    t.id = kTakeId;
    t.uid = "take_7001";
    t.composableVersionId = 3901;
    return t;
  }

  // Puts the file on the download host; its request, unpacked into its checksum's folder when a zip.
  FileDownloadRequest serve(const std::string& key, const QByteArray& bytes, FileDownloadType type) {
    f.cloud->storeFile(QString::fromStdString(key), bytes);
    FileDownloadRequest r{.checksum = fakes::md5Base64(bytes),
                          .fileType = type,
                          .url = f.cloud->signedDownloadUrl(QString::fromStdString(key)).toStdString(),
                          .urlExpiresAt = f.time->now() + std::chrono::hours(1)};
    if (type == FileDownloadType::zip()) {
      r.extractZipPath = DepHelpers::getExtractedDepPath(QString::fromStdString(r.checksum), deps).toStdString();
    }
    return r;
  }
  QString depOf(const FileDownloadRequest& r) const { return DepHelpers::depPath(r, deps); }

  TakeStateDownloadController& holder() {
    if (!sub) {
      sub = c->listen(takeDownloadControllerProvider(takeId),
                      [this](const auto&, const TakeDownloadState& s) { seen.push_back(s); });
    }
    return c->notifier(takeDownloadControllerProvider(takeId));
  }
  const TakeDownloadState& state() { return c->read(takeDownloadControllerProvider(takeId)); }

  // Starts a download of these files and runs the loop until `done` holds.
  bool download(std::vector<FileDownloadRequest> requests, const std::function<bool()>& done, int rounds = 2000) {
    holder().downloadFiles(take(), ComposableVersion{}, std::move(requests));
    const bool reached = f.pumpUntil(done, rounds);
    if (!reached) {
      std::string trail;
      for (std::size_t i = logs.size() > 12 ? logs.size() - 12 : 0; i < logs.size(); ++i) trail += logs[i] + "\n";
      ADD_FAILURE() << "stuck in " << state().logText() << "\n" << trail;
    }
    return reached;
  }
  // The run completed: the holder replaced itself with a fresh one.
  bool completed() {
    return logged("download t-" + std::to_string(takeId) + " complete") &&
           state() == TakeDownloadState::notDownloading() && !seen.empty() &&
           seen.back() == TakeDownloadState::notDownloading();
  }
  std::optional<DownloadError> error() {
    const auto* n = state().notDownloadingOrNull();
    return n ? n->error : std::nullopt;
  }
  bool logged(const std::string& part) const {
    return std::any_of(logs.begin(), logs.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  fake_cloud::Json control(const std::string& action, const fake_cloud::Json& body) {
    return f.cloud->control(QString::fromStdString(action), body);
  }
};

}  // namespace vorlane::test
