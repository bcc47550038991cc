#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/run_task.h"

#include "app/data_models/common/file_download_type.h"
#include "app/utils/instant.h"
#include "app/utils/path_helpers.h"

using namespace vorlane;

namespace {

constexpr char kAbcBase64[] = "kAFQmDzST7DWlj99KOF/cg==";
constexpr char kAbcHex[] = "900150983cd24fb0d6963f7d28e17f72";

QString ext(const FileDownloadType& t) { return QString::fromUtf8(getExtension(t).data()); }

}  // namespace

TEST(PathHelpers, ChecksumNames) {
  EXPECT_EQ(base64ToHex(kAbcBase64), kAbcHex);
  EXPECT_EQ(base64ToHex("kAFQmDzST7DW\nlj99KOF/cg==\r\n"), kAbcHex);
  // The URL-safe alphabet names the same digests.
  struct Case {
    QString checksum;
    QString hex;
  };
  const Case alphabets[] = {
      {"kAFQmDzST7DWlj99KOF_cg==", kAbcHex},
      {"kAFQmDzST7DW\nlj99KOF_cg==", kAbcHex},
      {"+/+/+/+/+/+/+/+/+/+/+w==", "fbffbffbffbffbffbffbffbffbffbffb"},
      {"-_-_-_-_-_-_-_-_-_-_-w==", "fbffbffbffbffbffbffbffbffbffbffb"},
      {"-/+_-/+_-/+_-/+_-/+_-w==", "fbffbffbffbffbffbffbffbffbffbffb"},
  };
  for (const auto& c : alphabets) EXPECT_EQ(base64ToHex(c.checksum), c.hex) << c.checksum.toStdString();
  EXPECT_EQ(checksumToFilePath("kAFQmDzST7DWlj99KOF_cg==", "/support/deps/", "glb"),
            checksumToFilePath(kAbcBase64, "/support/deps/", "glb"));
  for (const char* bad : {"", "not base64!", "kAFQmDzST7DWlj99KOF/cg=", "kAFQ mDzST7DWlj99KOF/cg==",
                          "kAFQmDzST7DWlj99KOF_cg=", "kAFQmDzST7DWlj99KOF.cg==", "kAFQmDzST7DWlj99KOF_cg"}) {
    EXPECT_THROW(base64ToHex(bad), FormatError) << bad;
  }
  EXPECT_EQ(checksumToFilePath(kAbcBase64, "/support/deps/", ext(FileDownloadType::tarZst())),
            QString("/support/deps/") + kAbcHex + "[Vorlane].tar_zst");
  EXPECT_EQ(checksumToFilePath2(kAbcBase64, "/scene/hdri", ext(FileDownloadType::hdr())),
            QString("/scene/hdri/") + kAbcHex + "[Vorlane].hdr");
  EXPECT_EQ(checksumToFileDirectory(kAbcBase64, "/support/deps/"), QString("/support/deps/") + kAbcHex);
  EXPECT_EQ(sceneManifestLocator("/s/My Scene"), "/s/My Scene/scene.yaml");
  EXPECT_EQ(sceneBlendLocator("/s/My Scene"), "/s/My Scene/scene.blend");
}

TEST(PathHelpers, ChecksumsOfFilesAreStreamedOnAWorker) {
  QTemporaryDir dir;
  const QString path = dir.filePath("abc.bin");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("abc");
  f.close();
  EXPECT_EQ(fakes::runTask(getBase64Checksum(path)), kAbcBase64);
  EXPECT_EQ(fakes::runTask(getFileHexChecksum(path)), kAbcHex);
  EXPECT_THROW(fakes::runTask(getBase64Checksum(dir.filePath("missing"))), FileSystemError);
}

TEST(PathHelpers, SceneFolderNames) {
  struct Case {
    QString name;
    QString expected;
  };
  const Case cases[] = {
      {"My: Scene?", "My_ Scene_"},
      {"  ..hidden..  ", "hidden"},
      {"con.blend", "_con.blend"},
      {"LPT9", "_LPT9"},
      {"COM10", "COM10"},
      {"...", "c-uid1"},
      {"", "c-uid1"},
      {"a/b\\c<d>e|f*g\"h", "a_b_c_d_e_f_g_h"},
      {QString("tab\there\x01"), "tab_here_"},
      {"../../etc", "_.._etc"},
      {QString(250, 'a'), QString(200, 'a')},
      // The cut leaves "CON" and 197 spaces: trimmed again, and the device name guarded.
      {"CON" + QString(300, ' ') + "x", "_CON"},
      {QString(199, 'a') + "." + "bbbb", QString(199, 'a')},
  };
  for (const auto& c : cases) EXPECT_EQ(intialBlendSceneFolder(c.name, "uid1"), c.expected) << c.name.toStdString();
}

TEST(PathHelpers, SceneFolderNamesKeepWholeCodePointsWithinByteLimit) {
  // 199 letters and an emoji: the emoji's surrogate pair would end at unit 201, so it goes.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  EXPECT_EQ(intialBlendSceneFolder(QString(199, 'a') + emoji, "u"), QString(199, 'a'));
  // 100 CJK characters are 300 UTF-8 bytes: 85 of them fit in 255 bytes.
  const QString cjk = QString::fromUtf8("\xE5\x9C\xBA");
  QString name;
  for (int i = 0; i < 100; ++i) name += cjk;
  const QString folder = intialBlendSceneFolder(name, "u");
  EXPECT_EQ(folder.size(), 85);
  EXPECT_LE(folder.toUtf8().size(), 255);
  EXPECT_EQ(intialBlendSceneFolder("...", "a/b"), "c-a_b");
}

TEST(PathHelpers, LogAndImageCachePathsRejectNamesThatLeaveTheirFolder) {
  const QString id = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";
  EXPECT_EQ(pluginConnectionLogPath("/support/logs/", id), "/support/logs/" + id + ".txt");
  EXPECT_EQ(tempPluginConnectionLogPath("/caches/tmp/logs", id.toUpper()), "/caches/tmp/logs/" + id.toUpper() + ".txt");
  for (const QString bad : {"../x", "", "1b4e28ba-2fa1-11d2-883f-0016d3cca427\n", "1b4e28ba2fa111d2883f0016d3cca427",
                            "1b4e28ba-2fa1-11d2-883f-0016d3cca42/"}) {
    EXPECT_THROW(pluginConnectionLogPath("/l", bad), std::invalid_argument) << bad.toStdString();
    EXPECT_THROW(tempPluginConnectionLogPath("/l", bad), std::invalid_argument) << bad.toStdString();
  }
  EXPECT_EQ(getCachedImagePath("/tmp/cacheimage", "cdn.x.app_a_b.png_render_thumbnail"),
            "/tmp/cacheimage/cdn.x.app_a_b.png_render_thumbnail");
  for (const QString bad : {"", "..", ".", "a/b"}) {
    EXPECT_THROW(getCachedImagePath("/tmp/cacheimage", bad), std::invalid_argument);
  }
}
