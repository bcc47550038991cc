// The tar of a scene folder, read back with libarchive and with bsdtar: which files it carries,
// their headers, and that nothing outside the folder gets in through a link.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <clocale>

#include <map>
#include <string>
#include <vector>

#include "app/storage/scene_tar/scene_tar.h"
#include "app/utils/path_helpers.h"
#include "tests/support/test_files.h"

using namespace vorlane;

namespace scene_tar_test {
namespace {

// One archive entry as libarchive reports it. The owner ids start at -1, so an id that was never
// filled in cannot pass for the expected 0.
struct TarRead {
  std::string name;
  int format = 0;
  mode_t mode = 0;
  std::int64_t size = 0;
  std::int64_t uid = -1, gid = -1;
  bool hasUname = false, hasGname = false;
  std::int64_t mtime = 0;
  QByteArray content;
};

// Reads all entries in archive order with their content. The loop ends at the first status other
// than ARCHIVE_OK, be it the end or an error, so a broken archive shows as a shorter list.
std::vector<TarRead> readTar(const QString& file) {
  // Names read back as UTF-8 whatever the session's locale.
  const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  // uselocale changes the calling thread only, and the former locale is put back before returning.
  // If C.UTF-8 is not available the current locale stays in use.
  const locale_t previous = utf8 ? ::uselocale(utf8) : nullptr;
  std::vector<TarRead> out;
  archive* a = archive_read_new();
  archive_read_support_format_tar(a);
  // An EXPECT, because ASSERT macros work only in functions that return void.
  EXPECT_EQ(archive_read_open_filename(a, QFile::encodeName(file).constData(), 65536), ARCHIVE_OK);
  archive_entry* e = nullptr;
  // The entry belongs to the reader and is reused for the next header, so everything needed is
  // copied into r.
  while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
    TarRead r;
    r.name = archive_entry_pathname_utf8(e);
    // Asked for after each header, as it can change within one archive: plain entries read as
    // ustar, those with an extended header as pax.
    r.format = archive_format(a);
    r.mode = archive_entry_mode(e);
    r.size = archive_entry_size(e);
    r.uid = archive_entry_uid(e);
    r.gid = archive_entry_gid(e);
    // The name may be null, so that is tested before its first character. An empty name counts as
    // none.
    r.hasUname = archive_entry_uname(e) && *archive_entry_uname(e);
    r.hasGname = archive_entry_gname(e) && *archive_entry_gname(e);
    r.mtime = archive_entry_mtime(e);
    char buffer[65536];
    la_ssize_t n;
    while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0) r.content.append(buffer, n);
    out.push_back(r);
  }
  archive_read_free(a);
  if (utf8) {
    ::uselocale(previous);
    ::freelocale(utf8);
  }
  return out;
}

// Keeps the archive's order, so comparing the result checks the order as well as the names.
std::vector<std::string> namesOf(const std::vector<TarRead>& entries) {
  std::vector<std::string> names;
  for (const TarRead& e : entries) names.push_back(e.name);
  return names;
}

// The target is stored as given: it need not exist, and a relative one is resolved from the link's
// own folder.
void symlinkAt(const QString& target, const QString& link) {
  ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

}  // namespace

TEST(SceneTar, KeepsTheSceneFilesAndLeavesOutHiddenTopLevelNamesAndNumberedBackups) {
  QTemporaryDir dir;
  const QString scene = dir.filePath("My Scene");
  struct Case {
    const char* path;
    bool kept;
  };
  // A leading dot matters only at the top level: .git/config is left out, sub/.cache/x.bin is
  // kept. A backup ends in .blend and digits alone: old.blend12 is left out, while old.blend1x and
  // the bare name blend1 are kept.
  const std::vector<Case> cases = {
      {".DS_Store", false},
      {".git/config", false},
      {".git/objects/ab/cd", false},
      {"scene.blend1", false},
      {"scene.blend", true},
      {"textures/.hidden.png", true},
      {"textures/old.blend12", false},
      {"textures/old.blend1x", true},
      {"blend1", true},
      {"sub/.cache/x.bin", true},
      {"Grüße/ä.png", true},
      {"notes.blend", true},
      {"textures/a folder name long enough to need more than the hundred bytes of a plain tar header/wood.png", true},
  };
  // Each file contains its own path, so content stored under the wrong name is noticed below.
  for (const Case& c : cases) fakes::touchFile(scene + "/" + c.path, QByteArray("content of ") + c.path);

  const QString tar = dir.filePath("out.tar");
  const QByteArray digest = createTar(scene, tar);
  // In byte order "G" (0x47) comes before "b" (0x62), and within textures the dot of .hidden.png
  // (0x2e) before the "a" (0x61).
  const std::vector<TarRead> entries = readTar(tar);
  // Names of each folder in byte order; folders get no entries of their own.
  EXPECT_EQ(namesOf(entries),
            (std::vector<std::string>{
                "Grüße/ä.png", "blend1", "notes.blend", "scene.blend", "sub/.cache/x.bin", "textures/.hidden.png",
                "textures/a folder name long enough to need more than the hundred bytes of a plain tar header/wood.png",
                "textures/old.blend1x"}));
  for (const TarRead& e : entries) {
    EXPECT_EQ(e.content, QByteArray("content of ") + e.name.c_str()) << e.name;
    // Names a plain header cannot hold travel in a pax extended header.
    if (e.name.size() > 100 || e.name[0] == 'G') {
      // size() counts bytes, as the header field does. The "G" picks out the one name with letters
      // outside ASCII, which is short but needs the extended header all the same.
      EXPECT_EQ(e.format, ARCHIVE_FORMAT_TAR_PAX_INTERCHANGE) << e.name;
    }
  }
  // The path rule asked directly must agree with what the tar was seen to carry.
  for (const Case& c : cases) EXPECT_EQ(keepsSceneTarPath(QString::fromUtf8(c.path)), c.kept) << c.path;

  QFile written(tar);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(digest, QCryptographicHash::hash(written.readAll(), QCryptographicHash::Md5));
  // The same content tars to the same bytes.
  EXPECT_EQ(createTar(scene, dir.filePath("again.tar")), digest);
}

// The digest comes from a thread reading the tar back behind the writer, which it falls behind of
// over many blocks: it is the MD5 of the finished file, and the file the bytes of a tar written
// without hashing.
TEST(SceneTar, TheDigestIsTheMd5OfTheFinishedFile) {
  struct Case {
    const char* name;
    std::vector<std::pair<QString, int>> files;
  };
  const std::vector<Case> cases = {
      {"nothing to tar", {}},
      {"within one block", {{"scene.blend", 300'000}}},
      {"many blocks",
       {{"scene.blend", (9 << 20) + 123}, {"textures/a.png", 1 << 20}, {"textures/b.png", 777}, {"z.bin", 5 << 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString scene = dir.filePath("scene");
    // Needed for the case without files, where nothing else would make the scene folder.
    QDir().mkpath(scene);
    // The fixed seed gives the same bytes on every run. Random content makes the blocks differ, so
    // one that is hashed twice or out of order changes the digest.
    QRandomGenerator random(7);
    for (const auto& [name, size] : c.files) {
      QByteArray bytes(size, '\0');
      // Fills whole 32-bit words, and the last size % 4 bytes stay zero: 777 bytes take 194 words
      // and leave one zero byte.
      random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
      fakes::touchFile(scene + "/" + name, bytes);
    }
    const QString tar = dir.filePath("hashed.tar"), plain = dir.filePath("plain.tar");
    const TarDigest digest = writeTarHashed(scene, tar).result();
    writeTar(scene, plain);
    // A failure is reported as text in the result, so it is checked before the digest is relied
    // on.
    EXPECT_EQ(digest.error, "");
    const QByteArray written = fakes::fileBytes(tar);
    // Holds for the empty scene too, since a tar ends in zero blocks even without entries.
    EXPECT_GT(written.size(), 0);
    EXPECT_EQ(digest.md5, QCryptographicHash::hash(written, QCryptographicHash::Md5));
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of content.
    EXPECT_TRUE(written == fakes::fileBytes(plain));
  }
}

// A session without LANG runs in the C locale, where names outside ASCII have no other form.
TEST(SceneTar, NamesOutsideAsciiTarUnderTheCLocale) {
  QTemporaryDir dir;
  const QString scene = dir.filePath("Szene");
  fakes::touchFile(scene + "/Grüße/ä.png", "x");
  // Copied into a string, because a later setlocale call may overwrite the text the returned
  // pointer refers to.
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C");
  const QString tar = dir.filePath("out.tar");
  createTar(scene, tar);
  // The locale is shared by the whole process, so it is put back before the checks and the tests
  // that follow.
  std::setlocale(LC_CTYPE, before.c_str());
  EXPECT_EQ(namesOf(readTar(tar)), std::vector<std::string>{"Grüße/ä.png"});
}

TEST(SceneTar, HeadersCarryTheFilesModeSizeAndTimeWithOwnerZeroAndNoNames) {
  QTemporaryDir dir;
  const QString scene = dir.filePath("scene");
  fakes::touchFile(scene + "/scene.blend", QByteArray(300'000, 'b'));
  fakes::touchFile(scene + "/tools/run.sh", "#!/bin/sh\n");
  // An unusual mode, so a fixed default written to the headers would not match.
  ASSERT_EQ(::chmod(QFile::encodeName(scene + "/tools/run.sh").constData(), 0750), 0);
  fakes::touchFile(scene + "/empty.txt", "");
  const QString tar = dir.filePath("out.tar");
  createTar(scene, tar);

  for (const TarRead& e : readTar(tar)) {
    SCOPED_TRACE(e.name);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(scene + "/" + QString::fromStdString(e.name)).constData(), &st), 0);
    // Plain names need no extended header: those entries read as ustar, the base of pax.
    EXPECT_TRUE(e.format == ARCHIVE_FORMAT_TAR_PAX_INTERCHANGE || e.format == ARCHIVE_FORMAT_TAR_USTAR) << e.format;
    // The whole mode is compared, file type bits included, not just the permissions.
    EXPECT_EQ(e.mode, st.st_mode);
    EXPECT_EQ(e.size, st.st_size);
    EXPECT_EQ(e.mtime, st.st_mtime);
    EXPECT_EQ(e.uid, 0);
    EXPECT_EQ(e.gid, 0);
    EXPECT_FALSE(e.hasUname);
    EXPECT_FALSE(e.hasGname);
  }

  // Another tar program unpacks it to the same files.
  const QString out = dir.filePath("unpacked");
  QDir().mkpath(out);
  QProcess bsdtar;
  bsdtar.start("bsdtar", {"-xf", tar, "-C", out});
  // Also false when bsdtar is not installed, so the test then fails rather than skips. The files
  // are compared only once it has finished.
  ASSERT_TRUE(bsdtar.waitForFinished(30000));
  ASSERT_EQ(bsdtar.exitCode(), 0) << bsdtar.readAllStandardError().toStdString();
  for (const char* name : {"scene.blend", "tools/run.sh", "empty.txt"}) {
    QFile a(scene + "/" + name), b(out + "/" + name);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << name;
    EXPECT_EQ(a.readAll(), b.readAll()) << name;
  }
}

TEST(SceneTar, LinksAreFollowedOnlyToWhatLiesInsideTheFolder) {
  QTemporaryDir dir;
  const QString scene = dir.filePath("scene");
  fakes::touchFile(scene + "/scene.blend", "blend");
  fakes::touchFile(scene + "/textures/wood.png", "wood");
  // Lies next to the scene folder, so its content in the tar would mean that a link out of the
  // folder was followed.
  fakes::touchFile(dir.filePath("secret/id_key"), "private key");
  // A sibling whose name begins with the folder's own: outside, however the paths compare.
  fakes::touchFile(dir.filePath("sceneB/stolen.png"), "not ours");
  symlinkAt(scene + "/textures/wood.png", scene + "/wood_link.png");
  symlinkAt("textures", scene + "/textures_link");
  symlinkAt(dir.filePath("secret/id_key"), scene + "/key");
  symlinkAt(dir.filePath("secret"), scene + "/secrets");
  symlinkAt(dir.filePath("sceneB/stolen.png"), scene + "/stolen.png");
  // This link leads to the scene folder itself and the next one to textures. Both targets are
  // inside, but each contains its own link, so following them would never end.
  symlinkAt("..", scene + "/textures/up");
  symlinkAt(".", scene + "/textures/self");
  symlinkAt(scene + "/missing", scene + "/dangling");
  // Opening a pipe that has no writer blocks, so the walk must pass over it by its type. It is no
  // link and so is not among the skipped ones below.
  ASSERT_EQ(::mkfifo(QFile::encodeName(scene + "/pipe").constData(), 0600), 0);

  const QString tar = dir.filePath("out.tar");
  createTar(scene, tar);
  const std::vector<TarRead> entries = readTar(tar);
  std::map<std::string, QByteArray> content;
  for (const TarRead& e : entries) {
    // A followed link is stored as a regular file with the target's content, never as a link that
    // would point elsewhere after unpacking.
    EXPECT_TRUE(S_ISREG(e.mode)) << e.name;
    content[e.name] = e.content;
  }
  // The link to the folder is walked under its own name, so wood.png is stored three times:
  // directly, through textures_link and through wood_link.png.
  EXPECT_EQ(content, (std::map<std::string, QByteArray>{{"scene.blend", "blend"},
                                                        {"textures/wood.png", "wood"},
                                                        {"textures_link/wood.png", "wood"},
                                                        {"wood_link.png", "wood"}}));
  SceneTarEntries walk = findEntries(scene);
  // Nothing to do per entry: the walk has to reach its end before the list of skipped links is
  // complete.
  while (walk.next()) {
  }
  std::vector<QString> skipped = walk.skippedLinks();
  std::sort(skipped.begin(), skipped.end());
  // The links in textures appear twice, because the folder is walked once as textures and once as
  // textures_link.
  EXPECT_EQ(skipped, (std::vector<QString>{"dangling", "key", "secrets", "stolen.png", "textures/self", "textures/up",
                                           "textures_link/self", "textures_link/up"}));
}

TEST(SceneTar, AFolderThatCannotBeReadFailsWithoutLeavingATar) {
  QTemporaryDir dir;
  const QString tar = dir.filePath("out.tar");
  EXPECT_THROW(createTar(dir.filePath("no such scene"), tar), FileSystemError);
  EXPECT_FALSE(QFile::exists(tar));
  // This path exists but is a file, a different failure from the missing folder above; both must
  // throw and leave no tar behind.
  fakes::touchFile(dir.filePath("a file"), "x");
  EXPECT_THROW(createTar(dir.filePath("a file"), tar), FileSystemError);
  EXPECT_FALSE(QFile::exists(tar));
}

}  // namespace scene_tar_test
