/*
 * Builds inputs for the diff and patch tests, runs the tools on them and finds the stored
 * fixtures. Generated data depends only on size and seed, so a failing case can be repeated. The
 * tools run either inside the test process, through an argument list shaped like that of main, or
 * as a separate program. The sorted directory names from fixtureNames() are what fixtureDir()
 * turns into paths.
 */
#include "tests/app/hdiff/hdiff_test_util.h"

#include <archive.h>
#include <archive_entry.h>

#include <QDir>
#include <QProcess>

#include <cctype>
#include <random>

#include "app/hdiff/hdiffz.h"
#include "app/hdiff/hpatchz.h"

namespace vorlane::hdiff::testing {

QByteArray randomBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  QByteArray out(static_cast<qsizetype>(size), '\0');
  for (auto& c : out) c = static_cast<char>(rng() & 0xFF);
  return out;
}

QByteArray textBytes(size_t size, uint32_t seed) {
  static const char* const words[] = {"vertex ", "mesh ", "material ", "0.125 ",  "scene ", "light\n",
                                      "camera ", "node ", "uv ",       "normal ", "1.0 ",   "\n"};
  std::mt19937 rng(seed);
  QByteArray out;
  // The spare 16 bytes hold the last word's overshoot, at most 8 since the longest word has 9
  // characters; truncate then cuts to the exact size.
  out.reserve(static_cast<qsizetype>(size) + 16);
  while (static_cast<size_t>(out.size()) < size) out += words[rng() % (sizeof words / sizeof *words)];
  out.truncate(static_cast<qsizetype>(size));
  return out;
}

QByteArray makeTar(const std::vector<TarEntry>& entries) {
  archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  QByteArray out;
  // libarchive hands its output to this callback, which appends to out, so out must stay alive
  // until the archive is closed.
  archive_write_open(
      a, &out, nullptr,
      [](archive*, void* client, const void* buffer, size_t length) -> la_ssize_t {
        static_cast<QByteArray*>(client)->append(static_cast<const char*>(buffer), static_cast<qsizetype>(length));
        return static_cast<la_ssize_t>(length);
      },
      nullptr);
  for (const TarEntry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_size(entry, e.data.size());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    // A fixed time keeps the bytes the same from run to run.
    archive_entry_set_mtime(entry, 0, 0);
    archive_write_header(a, entry);
    archive_write_data(a, e.data.constData(), static_cast<size_t>(e.data.size()));
    archive_entry_free(entry);
  }
  // Closing writes the end of the archive through the callback, so it must come before out is
  // returned.
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

namespace {

// The pointers refer into args, which must outlive the result.
std::vector<const char*> argvOf(const std::vector<std::string>& args) {
  std::vector<const char*> argv{""};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

int runHdiffz(const std::vector<std::string>& args) {
  const auto argv = argvOf(args);
  // The closing null is not counted: two arguments give four entries and a count of 3.
  return hdiffz(static_cast<int>(argv.size()) - 1, argv.data());
}

int runHpatchz(const std::vector<std::string>& args) {
  const auto argv = argvOf(args);
  return hpatchz(static_cast<int>(argv.size()) - 1, argv.data());
}

int runProgram(const QString& program, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(program, args);
  // A failed start, a run beyond two minutes and a crash all give -1.
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) return -1;
  return p.exitCode();
}

std::string testName(const char* description) {
  std::string name = description;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

QString fixtureDir(const QString& name) { return QStringLiteral(VORLANE_TEST_DATA_DIR "/hdiff/") + name; }

QStringList fixtureNames() {
  return QDir(QStringLiteral(VORLANE_TEST_DATA_DIR "/hdiff")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace vorlane::hdiff::testing
