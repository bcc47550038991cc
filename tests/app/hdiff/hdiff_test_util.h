#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace vorlane::hdiff::testing {

// Reproducible pseudo-random bytes.
QByteArray randomBytes(size_t size, uint32_t seed);
// Text-like bytes made from a small vocabulary, so that matches are plentiful but short.
QByteArray textBytes(size_t size, uint32_t seed);
// Replaces the bytes at `at` by `with`, keeping the size.
inline void overwrite(QByteArray& data, qsizetype at, const QByteArray& with) { data.replace(at, with.size(), with); }

struct TarEntry {
  std::string name;
  QByteArray data;
};
// A tar archive (pax format) of the entries, in order.
QByteArray makeTar(const std::vector<TarEntry>& entries);

// Calls the in-process entry points with an argument vector; the program name is added.
int runHdiffz(const std::vector<std::string>& args);
int runHpatchz(const std::vector<std::string>& args);

// Runs a program as a child process and returns its exit code (-1 when it did not run or crashed).
int runProgram(const QString& program, const QStringList& args);

// A description turned into a valid test name.
std::string testName(const char* description);

// The fixture folders made by the real tool.
QString fixtureDir(const QString& name);
QStringList fixtureNames();

}  // namespace vorlane::hdiff::testing
