// The safe extractor against real tar and zip files: hostile entries, links planted in the
// folder, files already there, damaged archives and a child process killed mid-extraction.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <clocale>
#include <csignal>

#include "app/storage/archive/archive_extractor.h"
#include "app/storage/archive/work_folders.h"
#include "app/utils/path_helpers.h"
#include "tests/support/archive_fixture.h"

namespace vorlane {
namespace {

using fakes::ArchiveWriter;
using fakes::folderSnapshot;

// A plain struct, not a googletest fixture, so a test can make a fresh one for each case of a
// loop. Each has its own temporary tree: the target `scenes/A`, its neighbour `scenes/AB` and the
// folder `outside`, both with content that must survive.
struct ExtractorFixture {
  QTemporaryDir tmp;
  QString root = tmp.path();
  QString scene = root + "/scenes/A";
  QString outside = root + "/outside";
  QString archive = root + "/in.tar";

  ExtractorFixture() {
    QDir().mkpath(scene);
    QDir().mkpath(outside);
    // A sibling whose name begins like the folder: a prefix test on texts would let writes in.
    QDir().mkpath(root + "/scenes/AB");
    put(outside + "/victim.txt", "precious");
    put(root + "/scenes/AB/keep.txt", "neighbour");
  }
  // Creates missing parent folders and replaces the content of an existing file. The fatal
  // assertion leaves only this function, so a failed open is recorded while the calling test goes
  // on.
  static void put(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  // Snapshot of the tree without the given folder and the archive, used to show that nothing else
  // changed. The slash after the prefix matters: `scenes/A` drops `scenes/A/x` but keeps
  // `scenes/AB/keep.txt`.
  std::map<QString, QByteArray> everythingBut(const QString& folder) const {
    std::map<QString, QByteArray> all = folderSnapshot(root);
    const QString prefix = QDir(root).relativeFilePath(folder);
    std::erase_if(all, [&](const auto& kv) { return kv.first == prefix || kv.first.startsWith(prefix + "/"); });
    all.erase(QDir(root).relativeFilePath(archive));
    return all;
  }
};

// An empty result stands for a name that gives no path inside the folder: one that climbs out, an
// absolute one, or one that comes down to the folder itself.
TEST(ArchiveExtractor, NormalisesNamesByWholeComponents) {
  struct Case {
    std::string name;
    std::string expected;
  };
  // Components are resolved from left to right. `a//b/../c.txt` ignores the empty part, drops `b`
  // and gives `a/c.txt`; `a/../../outside.txt` climbs once more than it went down and is refused.
  // `..a` and `a..` are ordinary names, since only a whole component of two dots climbs.
  const Case cases[] = {
      {"scene.blend", "scene.blend"},
      {"./a/./b.txt", "a/b.txt"},
      {"a//b/../c.txt", "a/c.txt"},
      {"a/b/../../c.txt", "c.txt"},
      {"../outside.txt", ""},
      {"a/../../outside.txt", ""},
      {"/tmp/x", ""},
      {"", ""},
      {".", ""},
      {"a/..", ""},
      {"..a/b", "..a/b"},
      {"a../b", "a../b"},
  };
  for (const Case& c : cases) EXPECT_EQ(ArchiveExtractor::normalisedEntryPath(c.name), c.expected) << c.name;
}

TEST(ArchiveExtractor, HostileArchiveWritesNothingOutsideAndNothingThroughLinks) {
  ExtractorFixture f;
  // Links planted in the folder before the extraction: to a folder and to a file outside.
  ASSERT_EQ(::symlink(QFile::encodeName(f.outside).constData(), QFile::encodeName(f.scene + "/planted").constData()),
            0);
  ASSERT_EQ(::symlink(QFile::encodeName(f.outside + "/victim.txt").constData(),
                      QFile::encodeName(f.scene + "/victim.txt").constData()),
            0);
  // The absolute entry aims at the test's own `outside` folder, so a write there would show in the
  // snapshot.
  const std::string absolute = QFile::encodeName(f.outside + "/absolute.txt").toStdString();
  {
    // The inner scope ends the writer before the archive is read.
    ArchiveWriter w(f.archive);
    w.file("ok.txt", "fine")
        .file("../outside/climb.txt", "x")
        .file("../AB/keep.txt", "overwritten")
        .file("../AB/new.txt", "x")
        .file("deep/../../outside/climb2.txt", "x")
        .file(absolute, "x")
        .file("planted/through-dir.txt", "x")
        .file("planted/sub/through-dir.txt", "x")
        .file("victim.txt", "through the file link")
        .symlink("escape", QFile::encodeName(f.outside).toStdString())
        .file("escape/after-link.txt", "x")
        .symlink("rel-escape", "../../outside")
        .hardlink("hard", "../../outside/victim.txt")
        .hardlink("hard-inside", "ok.txt")
        .charDevice("null-device")
        .fifo("pipe")
        .folder("empty-folder")
        .file("a/./b/../c.txt", "normalised");
  }
  // Taken after the links and the archive are in place, so that any later difference comes from
  // the extraction.
  const auto before = f.everythingBut(f.scene);

  const ArchiveExtraction result = ArchiveExtractor::extract(f.archive, f.scene);

  EXPECT_EQ(f.everythingBut(f.scene), before) << "something outside the folder changed";
  const auto inside = folderSnapshot(f.scene);
  // The two planted links still stand as links with their old targets. Refused entries leave no
  // parents behind, so there is no `deep` folder, and `a/./b/../c.txt` makes `a` but no `b`.
  const std::map<QString, QByteArray> expected = {
      {"ok.txt", "fine"},
      {"a", "<dir>"},
      {"a/c.txt", "normalised"},
      {"planted", "-> " + f.outside.toUtf8()},
      {"victim.txt", "-> " + (f.outside + "/victim.txt").toUtf8()},
  };
  EXPECT_EQ(inside, expected);
  // The two are `ok.txt` and `a/c.txt`.
  EXPECT_EQ(result.filesWritten, 2);
  // The planted file link counts as a file already there.
  EXPECT_EQ(result.filesKept, 1);
  std::vector<std::string> skipped;
  for (const auto& s : result.skipped) skipped.push_back(s.name + ": " + s.reason);
  // Skipped entries keep the archive's order and their original names, not the normalised ones.
  // `empty-folder` is missing from the list because folder entries are not asked for by default.
  EXPECT_EQ(skipped, (std::vector<std::string>{
                         "../outside/climb.txt: outside the folder",
                         "../AB/keep.txt: outside the folder",
                         "../AB/new.txt: outside the folder",
                         "deep/../../outside/climb2.txt: outside the folder",
                         absolute + ": outside the folder",
                         "planted/through-dir.txt: parent is a link or not a folder",
                         "planted/sub/through-dir.txt: parent is a link or not a folder",
                         "escape: not a regular file",
                         // Nothing is written for the link, nor a folder of its name.
                         "escape/after-link.txt: below a link",
                         "rel-escape: not a regular file",
                         "hard: hard link",
                         "hard-inside: hard link",
                         "null-device: not a regular file",
                         "pipe: not a regular file",
                     }));
}

// Nothing is written for a link entry: neither what the archive holds below its name, wherever the
// link stands in the archive, nor a folder of its name; in tar and zip, with folders made or not.
TEST(ArchiveExtractor, NothingIsWrittenForALinkNorBelowItsName) {
  for (const auto format : {ArchiveWriter::Format::tar, ArchiveWriter::Format::zip}) {
    for (const bool folders : {false, true}) {
      SCOPED_TRACE(std::string(format == ArchiveWriter::Format::zip ? "zip" : "tar") + (folders ? ", folders" : ""));
      ExtractorFixture f;
      {
        ArchiveWriter w(f.archive, format);
        // The first file stands before the link that forbids it, so a link's name has to count for
        // entries ahead of it as well as for those behind it.
        w.file("ln/before.txt", "x").symlink("ln", "real").folder("ln/sub/").file("ln/sub/after.txt", "x");
        // `lnx` only begins like the link's name and must be unpacked, which again calls for
        // comparing whole components.
        w.folder("real/").file("real/kept.txt", "kept").file("lnx/kept.txt", "kept");
        if (format == ArchiveWriter::Format::tar) w.hardlink("hl", "real/kept.txt").file("hl/below.txt", "x");
      }
      const ArchiveExtraction result = ArchiveExtractor::extract(f.archive, f.scene, {.createFolders = folders});
      EXPECT_EQ(folderSnapshot(f.scene),
                (std::map<QString, QByteArray>{
                    {"lnx", "<dir>"}, {"lnx/kept.txt", "kept"}, {"real", "<dir>"}, {"real/kept.txt", "kept"}}));
      std::vector<std::string> below;
      for (const auto& s : result.skipped) {
        if (s.reason == "below a link") below.push_back(s.name);
      }
      std::vector<std::string> expected{"ln/before.txt", "ln/sub/after.txt"};
      // The folder entry `ln/sub/` is reported only when folders are to be made. It stands between
      // the two files in the archive, hence index 1.
      if (folders) expected.insert(expected.begin() + 1, "ln/sub/");
      if (format == ArchiveWriter::Format::tar) expected.push_back("hl/below.txt");
      EXPECT_EQ(below, expected);
    }
  }
}

TEST(ArchiveExtractor, LeavesExistingFilesAndAddsMissingOnesInTarAndZip) {
  for (const auto format : {ArchiveWriter::Format::tar, ArchiveWriter::Format::zip}) {
    // A new tree for each format, so the second pass does not find the files of the first.
    ExtractorFixture f;
    ExtractorFixture::put(f.scene + "/scene.blend", "edited in Blender");
    ExtractorFixture::put(f.scene + "/textures/wood.png", "user's own");
    {
      ArchiveWriter w(f.archive, format);
      w.file("scene.blend", "original").file("textures/wood.png", "original png").file("textures/stone.png", "stone");
      // The 17 bytes over 3 MiB make the last piece an uneven one, which shows whether the tail of
      // a large file is written in full.
      w.file("big.bin", QByteArray(3 * 1024 * 1024 + 17, 'z'));
      // A name the archive holds twice keeps its first file.
      w.file("textures/stone.png", "a second stone");
    }
    const ArchiveExtraction result = ArchiveExtractor::extract(f.archive, f.scene);
    const std::map<QString, QByteArray> expected = {
        {"scene.blend", "edited in Blender"},
        {"textures", "<dir>"},
        {"textures/wood.png", "user's own"},
        {"textures/stone.png", "stone"},
        {"big.bin", QByteArray(3 * 1024 * 1024 + 17, 'z')},
    };
    EXPECT_EQ(folderSnapshot(f.scene), expected) << (format == ArchiveWriter::Format::zip ? "zip" : "tar");
    // Kept are the edited `scene.blend`, the user's `wood.png` and the second `stone.png`, for
    // which the archive's first one is already in place.
    EXPECT_EQ(result.filesKept, 3);
    EXPECT_EQ(result.filesWritten, 2);
    // Only written content counts: 5 bytes of "stone" and 3145745 of `big.bin`, 3145750 together.
    EXPECT_EQ(result.bytesWritten, 5 + 3 * 1024 * 1024 + 17);
    // No temporary file or staging folder is left anywhere.
    for (const auto& [path, content] : folderSnapshot(f.root)) {
      EXPECT_FALSE(path.contains(".vorlane-")) << path.toStdString();
    }
    const QFileInfo written(f.scene + "/textures/stone.png");
    // An unpacked file carries no execute permission for anyone.
    EXPECT_EQ(written.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther), QFile::Permissions{});
  }
}

// A session without LANG runs in the C locale, where names outside ASCII have no form of their own.
TEST(ArchiveExtractor, NamesOutsideAsciiUnpackUnderTheCLocale) {
  // Copied into a string, because later `setlocale` calls may overwrite the text behind the
  // returned pointer.
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  for (const auto format : {ArchiveWriter::Format::tar, ArchiveWriter::Format::zip}) {
    ExtractorFixture f;
    // The archive is written under a UTF-8 locale and unpacked under the C locale. The old locale
    // is back before the checks, so the tests that follow are not affected.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    ArchiveWriter(f.archive, format).file("Grüße/ä.png", "x");
    std::setlocale(LC_CTYPE, "C");
    const ArchiveExtraction result = ArchiveExtractor::extract(f.archive, f.scene);
    std::setlocale(LC_CTYPE, before.c_str());
    const std::map<QString, QByteArray> expected = {{"Grüße", "<dir>"}, {"Grüße/ä.png", "x"}};
    EXPECT_EQ(folderSnapshot(f.scene), expected) << (format == ArchiveWriter::Format::zip ? "zip" : "tar");
    EXPECT_EQ(result.skippedCount, 0) << (result.skipped.empty()
                                              ? ""
                                              : result.skipped[0].name + ": " + result.skipped[0].reason);
  }
}

TEST(ArchiveExtractor, DamagedArchiveFailsAndLeavesOnlyWholeFiles) {
  // `make` puts a damaged file at the archive path, or leaves the path empty for the missing one.
  struct Case {
    const char* label;
    std::function<void(const QString&)> make;
  };
  const Case cases[] = {
      {"cut inside the second file",
       [](const QString& path) {
         {
           ArchiveWriter w(path);
           w.file("first.txt", QByteArray(5000, 'a')).file("second.bin", QByteArray(200000, 'b'));
         }
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         // Leaves 56536 bytes. That reaches past the 5000 bytes of `first.txt` with its headers
         // and padding, and ends far short of the 200000 bytes of `second.bin`.
         ASSERT_TRUE(file.resize(5000 + 512 * 3 + 50000));
       }},
      {"not an archive", [](const QString& path) { ExtractorFixture::put(path, QByteArray(4096, '\x7f')); }},
      {"missing", [](const QString&) {}},
  };
  for (const Case& c : cases) {
    ExtractorFixture f;
    // A file from before the extraction, which must survive each kind of failure.
    ExtractorFixture::put(f.scene + "/old.txt", "old");
    c.make(f.archive);
    EXPECT_THROW(ArchiveExtractor::extract(f.archive, f.scene), ArchiveError) << c.label;
    auto inside = folderSnapshot(f.scene);
    // Whether the first file was already placed when the damage was met is left open; if it is
    // there, it must be whole. A part of the second file is not accepted.
    inside.erase("first.txt");
    EXPECT_EQ(inside, (std::map<QString, QByteArray>{{"old.txt", "old"}})) << c.label;
    if (QFile::exists(f.scene + "/first.txt")) {
      EXPECT_EQ(folderSnapshot(f.scene).at("first.txt"), QByteArray(5000, 'a')) << c.label;
    }
    for (const auto& [path, content] : folderSnapshot(f.root)) EXPECT_FALSE(path.contains(".vorlane-")) << c.label;
  }
}

TEST(ArchiveExtractor, MissingFolderIsAFileSystemError) {
  ExtractorFixture f;
  { ArchiveWriter(f.archive).file("a.txt", "a"); }
  // The target folder must exist; extraction does not create it, and the error type differs from
  // that of a bad archive.
  EXPECT_THROW(ArchiveExtractor::extract(f.archive, f.root + "/nowhere"), FileSystemError);
}

TEST(ArchiveExtractor, CopyIfMissingKeepsWhatIsThereAndStaysInside) {
  ExtractorFixture f;
  ExtractorFixture::put(f.root + "/deps/mesh.glb", "mesh");
  EXPECT_TRUE(ArchiveExtractor::copyFileIfMissing(f.root + "/deps/mesh.glb", f.scene, "environment_captures/mesh.glb"));
  // A changed source makes no difference: the function returns false and the first copy stays.
  ExtractorFixture::put(f.root + "/deps/mesh.glb", "newer mesh");
  EXPECT_FALSE(
      ArchiveExtractor::copyFileIfMissing(f.root + "/deps/mesh.glb", f.scene, "environment_captures/mesh.glb"));
  EXPECT_EQ(folderSnapshot(f.scene).at("environment_captures/mesh.glb"), "mesh");
  ASSERT_EQ(
      ::symlink(QFile::encodeName(f.outside).constData(), QFile::encodeName(f.scene + "/light_captures").constData()),
      0);
  const auto before = f.everythingBut(f.scene);
  // Both refusals return false like a file that is already there: a parent that is a link, and a
  // path that climbs out. Only the missing source below is an error.
  EXPECT_FALSE(ArchiveExtractor::copyFileIfMissing(f.root + "/deps/mesh.glb", f.scene, "light_captures/sky.hdr"));
  EXPECT_FALSE(ArchiveExtractor::copyFileIfMissing(f.root + "/deps/mesh.glb", f.scene, "../outside/sky.hdr"));
  EXPECT_EQ(f.everythingBut(f.scene), before);
  EXPECT_THROW(ArchiveExtractor::copyFileIfMissing(f.root + "/deps/none.glb", f.scene, "x.glb"), FileSystemError);
}

// 256 KiB of one letter followed by the file's number, so a cut file lacks its end and a mixed-up
// one has the wrong end. For 27 that is a run of `b` and then "27".
QByteArray killTestContent(int i) {
  return QByteArray(256 * 1024, static_cast<char>('a' + i % 26)) + QByteArray::number(i);
}

TEST(ArchiveExtractor, KilledExtractionLeavesOldFilesAndOnlyWholeNewOnes) {
  ExtractorFixture f;
  // 600 files of 256 KiB are about 150 MiB, enough work for the kill to fall in the middle.
  constexpr int kFiles = 600;
  {
    ArchiveWriter w(f.archive);
    for (int i = 0; i < kFiles; ++i) w.file("part/" + std::to_string(i) + ".bin", killTestContent(i));
  }
  ExtractorFixture::put(f.scene + "/scene.blend", "user's scene");
  // Lies among the names the archive brings, so both the killed run and the second run have to
  // leave it alone.
  ExtractorFixture::put(f.scene + "/part/7.bin", "user's part");
  const auto old = folderSnapshot(f.scene);

  QProcess child;
  // A separate program does the extraction, because the kill must end a whole process without any
  // cleanup.
  child.start(QStringLiteral(VORLANE_ARCHIVE_KILL_CHILD), {f.archive, f.scene});
  ASSERT_TRUE(child.waitForStarted());
  // Killed once a few files are in place, well before the end.
  for (int i = 0; i < 2000 && !QFile::exists(f.scene + "/part/20.bin"); ++i) QThread::msleep(1);
  ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
  ASSERT_TRUE(child.waitForFinished());
  // QProcess reports a process ended by a signal as a crash. A normal exit would mean that the
  // extraction finished first and the test proved nothing.
  ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the child ended before it was killed";

  const auto after = folderSnapshot(f.scene);
  // `at` throws for a lost path, so a missing old file fails the test just as a changed one does.
  for (const auto& [path, content] : old) EXPECT_EQ(after.at(path), content) << path.toStdString();
  int whole = 0;
  for (const auto& [path, content] : after) {
    if (old.count(path) || content == "<dir>") continue;
    ASSERT_TRUE(path.startsWith("part/") && path.endsWith(".bin")) << path.toStdString();
    // Removes `part/` (5 characters) and `.bin` (4): `part/20.bin` has 11, so the two from
    // position 5 give 20.
    const int i = path.mid(5, path.size() - 9).toInt();
    EXPECT_EQ(content, killTestContent(i)) << path.toStdString() << " is not whole";
    ++whole;
  }
  // A complete run would place 599 files, the 600 of the archive less the user's `7.bin`. Fewer
  // shows that the kill came before the end.
  EXPECT_LT(whole, kFiles - 1);
  // The killed run's work folder lies beside the scene folder, holding its unfinished file.
  const QStringList left = QDir(f.root + "/scenes").entryList({".vorlane-unpack-*"}, QDir::Dirs | QDir::Hidden);
  EXPECT_EQ(left.size(), 1) << left.join(", ").toStdString();
  // A second run removes it, completes what the first began and keeps the user's file.
  ArchiveExtractor::extract(f.archive, f.scene);
  const auto done = folderSnapshot(f.scene);
  EXPECT_EQ(done.at("part/7.bin"), "user's part");
  // The last entry of the archive shows that the second run went through to the end.
  EXPECT_EQ(done.at("part/599.bin"), killTestContent(599));
  for (const auto& [path, content] : folderSnapshot(f.root))
    EXPECT_FALSE(path.contains(".vorlane-")) << path.toStdString();
}

// libarchive is opened with the first archive, not at start: a program whose copy is damaged runs,
// and its extraction fails with the reason and leaves the folder as it was.
TEST(ArchiveExtractor, AnUnloadableLibarchiveFailsTheExtractionWithTheReasonAndWritesNothing) {
  ExtractorFixture f;
  {
    ArchiveWriter w(f.archive);
    w.file("scene.blend", "new scene");
  }
  ExtractorFixture::put(f.scene + "/kept.txt", "user's file");
  // Covers the whole tree, archive and neighbours included, so a stray work folder beside the
  // scene would show too.
  const auto before = folderSnapshot(f.root);
  QTemporaryDir broken;
  ASSERT_TRUE(broken.isValid());
  // Plain text under the library's names: the loader finds the files but cannot load them.
  for (const char* name : {"libarchive.so.13", "libarchive.so"})
    ExtractorFixture::put(QDir(broken.path()).filePath(name), "not a library");

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The dynamic loader searches this folder ahead of the system's own. The variable is set for the
  // child only, so this process keeps its working libarchive.
  env.insert("LD_LIBRARY_PATH", broken.path());
  child.setProcessEnvironment(env);
  child.start(QStringLiteral(VORLANE_ARCHIVE_KILL_CHILD), {f.archive, f.scene});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QByteArray err = child.readAllStandardError();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  // Exit code 1 after a normal exit: the program itself started and reported the failure, instead
  // of dying in the loader.
  EXPECT_EQ(child.exitCode(), 1) << err.toStdString();
  EXPECT_TRUE(err.contains("libarchive could not be loaded")) << err.toStdString();
  EXPECT_EQ(folderSnapshot(f.root), before);
}

// What killed runs left goes, by name and never through a link; what a live run holds, and what
// only looks like ours, stays.
TEST(ArchiveExtractor, LeftoverWorkFoldersBesideTheFolderGoAtTheNextExtraction) {
  ExtractorFixture f;
  const QString scenes = f.root + "/scenes";
  // The next three folders bear the names of the different kinds of work folder, and none of them
  // is held by a running owner.
  ExtractorFixture::put(scenes + "/.vorlane-unpack-k1Ll3d/.vorlane-part-0123", QByteArray(4096, 'p'));
  ExtractorFixture::put(scenes + "/.vorlane-extracting-Hall-x1y2z3/scene.blend", "half a scene");
  ExtractorFixture::put(scenes + "/.vorlane-take-unpack-abc/frames/1.exr", "half a take");
  // Links inside a leftover go as links: what they point at stays.
  ASSERT_EQ(::symlink(QFile::encodeName(f.outside).constData(),
                      QFile::encodeName(scenes + "/.vorlane-unpack-k1Ll3d/to-outside").constData()),
            0);
  // A link that bears the name is no folder of ours.
  ASSERT_EQ(::symlink(QFile::encodeName(f.outside).constData(),
                      QFile::encodeName(scenes + "/.vorlane-unpack-link").constData()),
            0);
  // Begins with `.vorlane-` but has none of the work folder names, so it belongs to the user and
  // stays. The next line has a matching name but is a file.
  ExtractorFixture::put(scenes + "/.vorlane-notes/mine.txt", "the user's");
  ExtractorFixture::put(scenes + "/.vorlane-unpack-file", "a file, not a folder");
  // Held until the end of the test, so the extraction meets it as a folder in use even though its
  // name matches.
  const WorkFolder live(scenes, kExtractingWorkPrefix, QStringLiteral("Other"));
  ExtractorFixture::put(live.path() + "/scene.blend", "being filled");
  { ArchiveWriter(f.archive).file("scene.blend", "new"); }

  ArchiveExtractor::extract(f.archive, f.scene);

  // Hidden entries have to be asked for, since the names in question begin with a dot.
  QStringList hidden = QDir(scenes).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  hidden.sort();
  // The live folder's name is read from the object, and both lists are sorted so that its place
  // among the others does not matter.
  QStringList expected{
      "A", "AB", ".vorlane-notes", ".vorlane-unpack-file", ".vorlane-unpack-link", QFileInfo(live.path()).fileName()};
  expected.sort();
  EXPECT_EQ(hidden, expected);
  EXPECT_EQ(folderSnapshot(live.path()), (std::map<QString, QByteArray>{{"scene.blend", "being filled"}}));
  // The removed leftover held a link to this folder; deleting the link must not delete what it
  // points at.
  EXPECT_EQ(folderSnapshot(f.outside), (std::map<QString, QByteArray>{{"victim.txt", "precious"}}));
  EXPECT_EQ(folderSnapshot(f.scene), (std::map<QString, QByteArray>{{"scene.blend", "new"}}));
}

// At start the whole scenes folder is swept: leftovers beside scene folders at any depth.
TEST(ArchiveExtractor, TheSweepBelowAFolderFindsLeftoversAtAnyDepthAndEntersNoLink) {
  ExtractorFixture f;
  const QString scenes = f.root + "/scenes";
  ExtractorFixture::put(scenes + "/.vorlane-extracting-Top-aaaaaa/scene.yaml", "x");
  ExtractorFixture::put(scenes + "/clients/2024/.vorlane-unpack-bbbbbb/.vorlane-part-1", "x");
  ExtractorFixture::put(scenes + "/clients/2024/Hall/scene.yaml", "kept");
  ExtractorFixture::put(f.outside + "/.vorlane-unpack-cccccc/theirs", "not below the scenes");
  ASSERT_EQ(::symlink(QFile::encodeName(f.outside).constData(), QFile::encodeName(scenes + "/linked").constData()), 0);

  // The top one and the one two levels down. Following `linked` would find a third in the outside
  // folder.
  EXPECT_EQ(removeWorkLeftoversBelow(scenes), 2);

  EXPECT_FALSE(QFileInfo::exists(scenes + "/.vorlane-extracting-Top-aaaaaa"));
  EXPECT_FALSE(QFileInfo::exists(scenes + "/clients/2024/.vorlane-unpack-bbbbbb"));
  EXPECT_EQ(folderSnapshot(scenes + "/clients/2024/Hall"), (std::map<QString, QByteArray>{{"scene.yaml", "kept"}}));
  EXPECT_TRUE(QFileInfo::exists(f.outside + "/.vorlane-unpack-cccccc/theirs"));
}

// The limit is the free space of the disk less a margin, and a fixed ceiling; sparse entries count
// at their full size. An archive over it is refused before anything is written.
TEST(ArchiveExtractor, AnArchiveThatWouldNotFitIsRefusedBeforeAnythingIsWritten) {
  ExtractorFixture f;
  struct statvfs vfs {};
  ASSERT_EQ(::statvfs(QFile::encodeName(f.scene).constData(), &vfs), 0);
  // Blocks open to ordinary users times the fragment size, which is the unit `statvfs` counts them
  // in.
  const std::int64_t free = static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
  // The smaller of the two decides: free space less the margin, or the fixed ceiling.
  const std::int64_t limit = std::min(free - ArchiveLimits::kFreeSpaceMargin, ArchiveLimits::kCeiling);
  constexpr std::int64_t kHalfGiB = std::int64_t{1} << 29;
  // The limit must exceed 2 GiB so that half of it plus 512 MiB is still below it. With 10 GiB
  // each of the two files has 5.5 GiB and passes alone, while their 11 GiB together do not.
  ASSERT_GT(limit, 4 * kHalfGiB) << "the disk is too full for this test";
  struct Case {
    const char* name;
    std::function<void(ArchiveWriter&)> entries;
    bool refused;
  };
  // The only real data in a sparse entry; the rest of its size is a hole that takes no room in the
  // archive.
  const QByteArray head(4096, 'h');
  const Case cases[] = {
      {"a 10 KB archive of one terabyte",
       [&](ArchiveWriter& w) { w.file("a.txt", "a").sparseFile("holes.bin", std::int64_t{1} << 40, head); }, true},
      // Over by more than the other tests running beside this one can free meanwhile.
      {"two halves, each under the limit, a gigabyte over it together",
       [&](ArchiveWriter& w) {
         w.sparseFile("one.bin", limit / 2 + kHalfGiB, head).sparseFile("two.bin", limit / 2 + kHalfGiB, head);
       },
       true},
      {"over the ceiling, whatever the disk",
       [&](ArchiveWriter& w) { w.sparseFile("big.bin", ArchiveLimits::kCeiling + 1, head); }, true},
      // Kept files write nothing, so they do not count.
      {"over the limit only in a file already there",
       [&](ArchiveWriter& w) { w.file("b.txt", "b").sparseFile("present.bin", limit + 1, head); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case unpacks into its own tree. The outer fixture only serves to measure the disk.
    ExtractorFixture g;
    ExtractorFixture::put(g.scene + "/present.bin", "already here");
    {
      ArchiveWriter w(g.archive);
      c.entries(w);
    }
    // Confirms that the archive is small although it declares huge files, so the refusal cannot
    // rest on the size of the archive file.
    EXPECT_LT(QFileInfo(g.archive).size(), 64 * 1024);
    const auto before = folderSnapshot(g.root);
    if (!c.refused) {
      ArchiveExtractor::extract(g.archive, g.scene);
      EXPECT_EQ(folderSnapshot(g.scene),
                (std::map<QString, QByteArray>{{"b.txt", "b"}, {"present.bin", "already here"}}));
      continue;
    }
    try {
      ArchiveExtractor::extract(g.archive, g.scene);
      ADD_FAILURE() << "extracted";
    } catch (const ArchiveError& e) {
      // `rfind` with position 0 matches only at the start, so this checks that the message begins
      // with the given text.
      EXPECT_EQ(std::string(e.what()).rfind("Not enough room to unpack " + g.archive.toStdString() + ": ", 0), 0u)
          << e.what();
    }
    // Equal snapshots of the whole tree show that neither `a.txt`, which would fit by itself, nor
    // a work folder was made.
    EXPECT_EQ(folderSnapshot(g.root), before);
  }
}

// Folder entries are made only when asked; the cap counts content bytes across entries.
TEST(ArchiveExtractor, LimitsCreateFoldersAndCapTheUnpackedSize) {
  struct Case {
    const char* name;
    ArchiveLimits limits;
    bool fails;
    // Content of the scene folder after a success; not looked at when the case fails.
    std::map<QString, QByteArray> expected;
  };
  const std::map<QString, QByteArray> files = {
      {"frames", "<dir>"}, {"frames/1.exr", QByteArray(600, 'a')}, {"frames/2.exr", QByteArray(400, 'b')}};
  std::map<QString, QByteArray> withFolders = files;
  withFolders["empty"] = "<dir>";
  withFolders["nested"] = "<dir>";
  withFolders["nested/deeper"] = "<dir>";
  // The two files have 600 and 400 bytes. A cap of 1000 is met exactly and allowed; with 999 the
  // first file fits and the second goes over by one byte.
  const Case cases[] = {
      {"defaults", {}, false, files},
      {"folders", {.createFolders = true}, false, withFolders},
      {"cap met exactly", {.createFolders = true, .maxBytes = 1000}, false, withFolders},
      {"cap passed by the second file", {.createFolders = true, .maxBytes = 999}, true, {}},
  };
  for (const auto format : {ArchiveWriter::Format::tar, ArchiveWriter::Format::zip}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (format == ArchiveWriter::Format::zip ? " zip" : " tar"));
      ExtractorFixture f;
      {
        ArchiveWriter w(f.archive, format);
        w.folder("empty/").file("frames/1.exr", QByteArray(600, 'a')).folder("nested/deeper/");
        // A folder entry that climbs out must not be made either, even where folders are asked
        // for; the last check of the loop looks for it.
        w.folder("../up/").file("frames/2.exr", QByteArray(400, 'b'));
      }
      if (c.fails) {
        EXPECT_THROW(ArchiveExtractor::extract(f.archive, f.scene, c.limits), ArchiveError);
        // What was placed before stays whole; no temporary file is left.
        for (const auto& [path, content] : folderSnapshot(f.root))
          EXPECT_FALSE(path.contains(".vorlane-")) << path.toStdString();
        // The file that went over the cap must not appear, not even in part.
        EXPECT_FALSE(QFile::exists(f.scene + "/frames/2.exr"));
        continue;
      }
      ArchiveExtractor::extract(f.archive, f.scene, c.limits);
      EXPECT_EQ(folderSnapshot(f.scene), c.expected);
      EXPECT_FALSE(QFileInfo::exists(f.root + "/scenes/up"));
    }
  }
}

}  // namespace
}  // namespace vorlane
