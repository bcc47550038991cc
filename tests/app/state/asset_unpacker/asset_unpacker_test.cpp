/*
 * Runs the asset unpacker against a temporary home folder and checks what lands on disk. Each
 * start() builds a new container over the same home, so consecutive calls act as restarts that see
 * the files earlier ones left. The unpacker reads a checksum asset, names the target file after
 * it, and loads the blend asset when that file is not there yet; a failure goes to the fake crash
 * reporter and leaves the state at unpacking.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <csignal>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/platform/asset_bundle.h"
#include "app/platform/platform_directories.h"
#include "app/state/asset_unpacker/asset_unpacker_controller.h"
#include "app/state/platform/asset_bundle_provider.h"
#include "app/state/platform/platform_directories_provider.h"
#include "tests/support/fake_crash_reporter.h"

namespace vorlane::test {
namespace {

// A fixed text, not computed from the fixture's blend data, so the tests using it rely on the
// unpacker taking the checksum as a name without comparing it with the content.
constexpr char kChecksum[] = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Assets by path, recording which were loaded.
class MapAssetBundle final : public AssetBundle {
 public:
  std::map<std::string, std::string> files;
  std::vector<std::string> loaded;
  // The path is recorded before the lookup, so a failed load shows up in loaded as well.
  QCoro::Task<std::string> loadString(std::string path) override {
    loaded.push_back(path);
    const auto it = files.find(path);
    if (it == files.end()) throw std::runtime_error("Unable to load asset: \"" + path + "\"");
    std::string out = it->second;
    co_return out;
  }
};

struct UnpackerFixture {
  QTemporaryDir home;
  std::shared_ptr<fakes::FakeCrashReporter> crashes = fakes::FakeCrashReporter::install();
  std::shared_ptr<MapAssetBundle> bundle = std::make_shared<MapAssetBundle>();
  std::unique_ptr<state::Container> c;
  state::Subscription sub;
  // 65,548 bytes, 12 of header text and 65,536 of filler, which is well above the 16 KiB limit the
  // interrupted-write test sets.
  std::string blend = std::string("BLENDER-v304") + std::string(64 * 1024, '\x01');

  UnpackerFixture() { setAssets(std::string(kChecksum) + "\n"); }
  void setAssets(const std::string& checksum) {
    bundle->files = {{AssetUnpackerController::kChecksumAsset, checksum},
                     {AssetUnpackerController::kBlendAsset, blend}};
  }
  QString folder() const { return home.filePath("Application Support/blend_files"); }
  QString target() const { return QDir(folder()).filePath(QString::fromLatin1(kChecksum) + ".blend"); }

  // One start of the application: a new container, its unpacker run until it settles.
  AssetUnpackerState start(std::shared_ptr<AssetBundle> assets = nullptr) {
    // The old subscription belongs to the container replaced next, so it is closed first.
    sub.close();
    c = std::make_unique<state::Container>(std::vector<state::Override>{
        state::overrideWithValue(
            platformDirectoriesProvider,
            std::shared_ptr<const PlatformDirectories>(std::make_shared<RootedPlatformDirectories>(home.path()))),
        state::overrideWithValue(assetBundleProvider, assets ? assets : std::shared_ptr<AssetBundle>(bundle))});
    sub = c->listen(assetUnpackerProvider, [](const auto&, const auto&) {});
    bundle->loaded.clear();
    // A failed run stays in unpacking, so the state alone would not end the wait; a crash report
    // beyond those already captured does.
    const std::size_t failures = crashes->captured.size();
    fakes::processEventsUntil([&] {
      return c->read(assetUnpackerProvider).is<AssetUnpackerStateUnpacked>() || crashes->captured.size() > failures;
    });
    return c->read(assetUnpackerProvider);
  }
  std::string onDisk() const {
    QFile f(target());
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<none>");
  }
  // Hidden files are listed too, so a leftover temporary file with a dot name would be noticed.
  QStringList folderEntries() const {
    return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  }
};

TEST(AssetUnpacker, WritesTheFileOnceNamedAfterItsChecksum) {
  UnpackerFixture fx;
  EXPECT_EQ(fx.start(), AssetUnpackerState::unpacked(fx.target().toStdString()));
  EXPECT_EQ(fx.onDisk(), fx.blend);
  EXPECT_EQ(fx.start().toString(), "AssetUnpackerState.unpacked(compositorPath: " + fx.target().toStdString() + ")");

  // A later start takes the file that is there, whatever it holds, and loads only the checksum.
  QFile changed(fx.target());
  ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
  changed.write("another build's file");
  changed.close();
  // Blanks and line ends around the checksum must not reach the file name: all three forms lead to
  // the same target, and the blend asset is not loaded again.
  for (const std::string& checksum :
       {std::string(kChecksum), std::string(kChecksum) + "\n", "  " + std::string(kChecksum) + "\r\n"}) {
    fx.setAssets(checksum);
    EXPECT_EQ(fx.start(), AssetUnpackerState::unpacked(fx.target().toStdString()));
    EXPECT_EQ(fx.bundle->loaded, std::vector<std::string>{AssetUnpackerController::kChecksumAsset});
  }
  EXPECT_EQ(fx.onDisk(), "another build's file");
  EXPECT_EQ(fx.folderEntries(), QStringList{QString::fromLatin1(kChecksum) + ".blend"});
}

TEST(AssetUnpacker, AChecksumThatIsNotLowercaseHexNamesNoFile) {
  // Upper case, a path that climbs out of the folder, an inner blank and an empty text are each
  // refused before the blend asset is loaded.
  for (const std::string& checksum :
       {std::string("0123ABCDEF"), std::string("../../escape"), std::string("a b"), std::string("")}) {
    SCOPED_TRACE(checksum);
    UnpackerFixture fx;
    fx.setAssets(checksum);
    EXPECT_EQ(fx.start(), AssetUnpackerState::unpacking());
    ASSERT_FALSE(fx.crashes->captured.empty());
    EXPECT_NE(fx.crashes->captured.back().message.find("not lowercase hex"), std::string::npos);
    EXPECT_TRUE(fx.folderEntries().isEmpty());
    EXPECT_EQ(fx.bundle->loaded, std::vector<std::string>{AssetUnpackerController::kChecksumAsset});
  }
}

TEST(AssetUnpacker, AnInterruptedWriteLeavesNoFileThatTheNextStartWouldTake) {
  UnpackerFixture fx;
  {
    // The process may write no more than 16 KiB to a file: the write stops part way.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an ordinary error that the unpacker can report.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    // Just the soft limit is lowered; the hard limit stays, so the old value can be set again
    // without privileges.
    struct rlimit small = old;
    small.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const AssetUnpackerState s = fx.start();
    // Limit and signal handling apply to the whole process, so both are put back before the checks
    // that may fail or write output.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(s, AssetUnpackerState::unpacking());
  }
  ASSERT_FALSE(fx.crashes->captured.empty());
  EXPECT_NE(fx.crashes->captured.back().message.find("cannot write"), std::string::npos);
  EXPECT_TRUE(fx.folderEntries().isEmpty()) << fx.folderEntries().join(", ").toStdString();
  // The next start writes the whole file.
  EXPECT_EQ(fx.start(), AssetUnpackerState::unpacked(fx.target().toStdString()));
  EXPECT_EQ(fx.onDisk(), fx.blend);
}

// A link left at the file's name is replaced, never written through: nothing lands outside the
// folder.
TEST(AssetUnpacker, ALinkAtTheFileNameIsReplacedNotWrittenThrough) {
  UnpackerFixture fx;
  ASSERT_TRUE(QDir().mkpath(fx.folder()));
  const QString outside = fx.home.filePath("outside.blend");
  // The link points to a file that does not exist. Writing through it would create outside.blend,
  // which the check below would find.
  ASSERT_TRUE(QFile::link(outside, fx.target()));
  EXPECT_EQ(fx.start(), AssetUnpackerState::unpacked(fx.target().toStdString()));
  EXPECT_FALSE(QFileInfo::exists(outside));
  EXPECT_FALSE(QFileInfo(fx.target()).isSymLink());
  EXPECT_EQ(fx.onDisk(), fx.blend);
}

TEST(AssetUnpacker, TheShippedChecksumIsTheLowercaseSha256OfTheShippedBlendFile) {
  UnpackerFixture fx;
  auto shipped = std::make_shared<ResourceAssetBundle>();
  const AssetUnpackerState s = fx.start(shipped);
  ASSERT_TRUE(s.is<AssetUnpackerStateUnpacked>()) << s.toString();
  QFile written(QString::fromStdString(s.as<AssetUnpackerStateUnpacked>()->compositorPath));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray bytes = written.readAll();
  // completeBaseName drops the last suffix, leaving the checksum that was used as the name.
  // Comparing it with a hash of the written bytes catches a blend file that was changed without
  // its checksum asset.
  const QString name = QFileInfo(written.fileName()).completeBaseName();
  EXPECT_EQ(name, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
  EXPECT_EQ(name.size(), 64);
  // A Blender file, compressed as Blender writes it.
  EXPECT_TRUE(bytes.startsWith("BLENDER") || bytes.startsWith("\x1f\x8b") || bytes.startsWith("\x28\xb5\x2f\xfd"));
}

}  // namespace
}  // namespace vorlane::test
