/*
 * Computes MD5 digests of files on a worker thread and turns checksums, free-text names and ids
 * into paths. A base64 checksum becomes a hex file name through base64ToHex(). Scene names are
 * repaired and cut until they can name a folder, whereas connection ids and image cache keys are
 * refused with an exception when they do not fit. Apart from the digests, nothing here touches the
 * disk: the paths are only composed.
 */
#include "app/utils/path_helpers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <optional>
#include <utility>

#include "app/utils/instant.h"

namespace vorlane {

namespace {

constexpr std::size_t kReadChunk = std::size_t{1} << 20;

// An empty `error` means success, so a failure must carry a text.
struct DigestOutcome {
  QByteArray digest;
  QString error;
};

// Carries a FileSystemError out of the worker as plain text; md5OnWorker() throws it anew for
// whoever awaits the digest.
DigestOutcome md5Outcome(const QString& path) {
  try {
    return {fileMd5(path), {}};
  } catch (const FileSystemError& e) {
    return {{}, QString::fromUtf8(e.what())};
  }
}

// `path` is taken by value because the coroutine outlives the call that started it.
QCoro::Task<QByteArray> md5OnWorker(QString path) {
  const DigestOutcome outcome = co_await QtConcurrent::run(md5Outcome, path);
  if (!outcome.error.isEmpty()) throw FileSystemError(outcome.error.toStdString());
  co_return outcome.digest;
}

const QStringList& reservedDeviceNames() {
  static const QStringList names = [] {
    QStringList n{"CON", "PRN", "AUX", "NUL"};
    for (int i = 1; i <= 9; ++i) {
      n << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
    }
    return n;
  }();
  return names;
}

// Both slashes are among them, so a replaced name stays a single path component.
bool isForbiddenInFolderName(QChar c) {
  return c.unicode() < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*' ||
         c == '\\' || c == '/';
}

QString replaceForbidden(QString text) {
  for (QChar& c : text) {
    if (isForbiddenInFolderName(c)) c = '_';
  }
  return text;
}

QString trimDots(const QString& text) {
  qsizetype start = 0, end = text.size();
  while (start < end && text[start] == '.') ++start;
  while (end > start && text[end - 1] == '.') --end;
  return text.mid(start, end - start);
}

// Trimming, dots and reserved device names; empty when nothing is left.
QString normalizeFolderName(const QString& text) {
  QString out = trimDots(text.trimmed());
  // The part before the first dot decides, in any case: "con.txt" has the stem "CON" and becomes
  // "_con.txt", while "console" stays.
  const QString stem = out.section('.', 0, 0).toUpper();
  if (reservedDeviceNames().contains(stem)) out.prepend('_');
  return out;
}

// The longest prefix of whole code points within both limits.
QString cutToLimits(const QString& text, qsizetype maxUnits, qsizetype maxUtf8Bytes) {
  qsizetype units = 0, bytes = 0;
  while (units < text.size()) {
    // A surrogate pair moves as one step of two units, so the cut never splits it; a lone
    // surrogate counts as one unit and three bytes.
    const bool pair = text[units].isHighSurrogate() && units + 1 < text.size() && text[units + 1].isLowSurrogate();
    const qsizetype width = pair ? 2 : 1;
    const char32_t cp = pair ? QChar::surrogateToUcs4(text[units], text[units + 1]) : text[units].unicode();
    const qsizetype cpBytes = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    // With limits of 200 units and 255 bytes, three-byte characters stop at 85 (85 x 3 = 255) and
    // ASCII at 200.
    if (units + width > maxUnits || bytes + cpBytes > maxUtf8Bytes) break;
    units += width;
    bytes += cpBytes;
  }
  return text.left(units);
}

// The UUID form admits only hex digits and hyphens, so an id cannot bring a separator or ".." into
// the path.
QString validatedConnectionLogName(const QString& connectionId) {
  if (!isUuidForm(connectionId)) {
    throw std::invalid_argument("Invalid plugin connection id \"" + connectionId.left(64).toStdString() +
                                "\": expected a UUID");
  }
  return connectionId + ".txt";
}

}  // namespace

QString PathHelpers::localSupportPath(const QString& applicationSupport) {
  QString path = applicationSupport;
  if (!path.endsWith('/')) path += '/';
  return path;
}

QByteArray fileMd5(const QString& path) {
  QFile file(path);
  // Unbuffered: the reads go straight into the aligned buffer.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    throw FileSystemError("Cannot open file " + path.toStdString() + ": " + file.errorString().toStdString());
  }
  QCryptographicHash hash(QCryptographicHash::Md5);
  const PageAlignedBuffer buffer(kReadChunk);
  while (true) {
    const qint64 n = file.read(buffer.data(), static_cast<qint64>(buffer.size()));
    if (n < 0) {
      throw FileSystemError("Cannot read file " + path.toStdString() + ": " + file.errorString().toStdString());
    }
    // Zero is the end of the file; an empty file ends here at once and gives the digest of no
    // data.
    if (n == 0) break;
    hash.addData(QByteArrayView(buffer.data(), n));
  }
  return hash.result();
}

// The 16 digest bytes become 24 characters with padding, a form base64ToHex() accepts and turns
// into what getFileHexChecksum() gives.
QCoro::Task<QString> getBase64Checksum(QString path) {
  const QByteArray digest = co_await md5OnWorker(std::move(path));
  co_return QString::fromLatin1(digest.toBase64());
}

QCoro::Task<QString> getFileHexChecksum(QString path) {
  const QByteArray digest = co_await md5OnWorker(std::move(path));
  co_return QString::fromLatin1(digest.toHex());
}

QString base64ToHex(const QString& checksum) {
  QString compact = checksum;
  compact.remove('\n').remove('\r');
  // Checksums may come in the URL-safe alphabet; both name the same digest.
  compact.replace('-', '+').replace('_', '/');
  const auto decoded = QByteArray::fromBase64Encoding(
      compact.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  // An empty text would decode without error, and the length check insists on full padding. For
  // example "-_8=" becomes "+/8=" above, passes, and gives "fbff".
  if (!decoded || compact.isEmpty() || compact.size() % 4 != 0) {
    throw FormatError("Invalid base64 checksum: " + checksum.left(64).toStdString());
  }
  return QString::fromLatin1(decoded.decoded.toHex());
}

// `folder` is joined as it stands and must already end with a separator, as localSupportPath()
// ensures; checksumToFilePath2() adds one where needed.
QString checksumToFilePath(const QString& checksum, const QString& folder, const QString& extension) {
  return folder + base64ToHex(checksum) + QLatin1String(kDependencyNameMarker) + extension;
}

QString checksumToFilePath2(const QString& checksum, const QString& folder, const QString& extension) {
  return QDir(folder).filePath(base64ToHex(checksum) + QLatin1String(kDependencyNameMarker) + extension);
}

QString checksumToFileDirectory(const QString& checksum, const QString& folder) {
  return folder + base64ToHex(checksum);
}

QString sceneManifestLocator(const QString& folder) { return QDir(folder).filePath("scene.yaml"); }
QString sceneBlendLocator(const QString& folder) { return QDir(folder).filePath("scene.blend"); }

// Forbidden characters go first, then the ends are trimmed, then the length is cut: "a/b:c. "
// becomes "a_b_c". A name such as "..." leaves nothing and falls back to the uid, whose "c-"
// prefix keeps the result from being empty.
QString intialBlendSceneFolder(const QString& name, const QString& composableUid) {
  constexpr qsizetype kMaxUnits = 200;
  // File systems limit a name to 255 bytes; 200 CJK characters alone are 600.
  constexpr qsizetype kMaxUtf8Bytes = 255;
  QString text = normalizeFolderName(replaceForbidden(name));
  const QString cut = cutToLimits(text, kMaxUnits, kMaxUtf8Bytes);
  // A cut can leave trailing spaces or dots, or uncover a device name.
  if (cut.size() != text.size()) text = normalizeFolderName(cut);
  if (text.isEmpty()) text = cutToLimits(replaceForbidden("c-" + composableUid), kMaxUnits, kMaxUtf8Bytes);
  return text;
}

QString getCachedImagePath(const QString& imageCacheFolder, const QString& key) {
  // The key must name one entry directly in the cache folder: "." and ".." are folders, a slash
  // would lead elsewhere (QDir::filePath returns an absolute path unchanged), and a null character
  // would end the path early in system calls.
  if (key.isEmpty() || key == "." || key == ".." || key.contains('/') || key.contains(QChar(0))) {
    throw std::invalid_argument("Invalid image cache key \"" + key.left(64).toStdString() + "\"");
  }
  return QDir(imageCacheFolder).filePath(key);
}

// The whole text must match, in either letter case; a UUID with braces or without hyphens is
// refused.
bool isUuidForm(const QString& id) {
  static const QRegularExpression uuid(QRegularExpression::anchoredPattern(
      QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}")));
  return uuid.match(id).hasMatch();
}

// Throws std::invalid_argument for an id that is not in UUID form, before a path is composed; the
// temporary log below shares the check and the file name, so the two differ by folder alone.
QString pluginConnectionLogPath(const QString& persistedLogFolder, const QString& connectionId) {
  return QDir(persistedLogFolder).filePath(validatedConnectionLogName(connectionId));
}

QString tempPluginConnectionLogPath(const QString& tmpLogFolder, const QString& connectionId) {
  return QDir(tmpLogFolder).filePath(validatedConnectionLogName(connectionId));
}

}  // namespace vorlane
