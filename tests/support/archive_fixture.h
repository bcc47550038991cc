/*
 * Writes an archive through libarchive, and reads a folder tree into a map by which two trees can
 * be compared. Each adding method takes an entry from start, fills in what its kind needs, has
 * write put out the header, adds the body if there is one and returns the writer for chaining. The
 * archive is complete only after close, which the destructor also calls, so close it before
 * reading the file.
 */
#pragma once

// Writes tar and zip archives entry by entry with libarchive, hostile entries included, and reads
// folders back for comparison. Header-only: the benchmarks use it too.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

namespace vorlane::fakes {

// Owns the libarchive handle, which may be freed only once, hence no copies. Entry names and link
// targets are passed on unchecked.
class ArchiveWriter {
 public:
  enum class Format { tar, zip };

  explicit ArchiveWriter(const QString& path, Format format = Format::tar) : a_(archive_write_new()) {
    // Restricted pax writes plain ustar headers where they suffice and extended ones where they
    // don't, as for the map of a sparseFile entry.
    if (format == Format::tar) {
      archive_write_set_format_pax_restricted(a_);
    } else {
      archive_write_set_format_zip(a_);
    }
    archive_write_add_filter_none(a_);
    if (archive_write_open_filename(a_, QFile::encodeName(path).constData()) != ARCHIVE_OK) {
      throw std::runtime_error(archive_error_string(a_));
    }
  }
  ~ArchiveWriter() { close(); }
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  ArchiveWriter& file(const std::string& name, const QByteArray& content) {
    archive_entry* e = start(name, AE_IFREG, 0644);
    archive_entry_set_size(e, content.size());
    write(e);
    if (!content.isEmpty()) archive_write_data(a_, content.constData(), static_cast<size_t>(content.size()));
    archive_entry_free(e);
    return *this;
  }
  // A tar entry of `size` bytes that holds only `data` at its start; the rest is a hole.
  ArchiveWriter& sparseFile(const std::string& name, std::int64_t size, const QByteArray& data) {
    archive_entry* e = start(name, AE_IFREG, 0644);
    archive_entry_set_size(e, size);
    // With 3 bytes of data and a size of 1000, the map lists one stretch of 3 bytes at offset 0; a
    // reader sees 997 zero bytes after it, which the archive does not store.
    archive_entry_sparse_add_entry(e, 0, data.size());
    write(e);
    archive_write_data(a_, data.constData(), static_cast<size_t>(data.size()));
    archive_entry_free(e);
    return *this;
  }
  ArchiveWriter& folder(const std::string& name) { return plain(name, AE_IFDIR, 0755); }
  ArchiveWriter& symlink(const std::string& name, const std::string& target) {
    archive_entry* e = start(name, AE_IFLNK, 0777);
    archive_entry_set_symlink(e, target.c_str());
    write(e);
    archive_entry_free(e);
    return *this;
  }
  ArchiveWriter& hardlink(const std::string& name, const std::string& target) {
    archive_entry* e = start(name, AE_IFREG, 0644);
    archive_entry_set_hardlink(e, target.c_str());
    // A hard link only names another entry by its path in the archive and carries no body here,
    // hence size 0.
    archive_entry_set_size(e, 0);
    write(e);
    archive_entry_free(e);
    return *this;
  }
  ArchiveWriter& charDevice(const std::string& name) {
    archive_entry* e = start(name, AE_IFCHR, 0666);
    archive_entry_set_rdevmajor(e, 1);
    archive_entry_set_rdevminor(e, 3);
    write(e);
    archive_entry_free(e);
    return *this;
  }
  ArchiveWriter& fifo(const std::string& name) { return plain(name, AE_IFIFO, 0644); }

  // Writes the end of the archive and frees the handle. A second call does nothing, but no entry
  // may be added after the first, since a_ is null.
  void close() {
    if (!a_) return;
    archive_write_close(a_);
    archive_write_free(a_);
    a_ = nullptr;
  }

 private:
  // The caller owns the returned entry and frees it after write.
  archive_entry* start(const std::string& name, unsigned type, int perm) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, type);
    archive_entry_set_perm(e, static_cast<mode_t>(perm));
    archive_entry_set_mtime(e, 1700000000, 0);
    return e;
  }
  ArchiveWriter& plain(const std::string& name, unsigned type, int perm) {
    archive_entry* e = start(name, type, perm);
    write(e);
    archive_entry_free(e);
    return *this;
  }
  void write(archive_entry* e) {
    // ARCHIVE_WARN is -20 and worse results lie below it, such as ARCHIVE_FAILED at -25: a warning
    // passes, a failure throws.
    if (archive_write_header(a_, e) < ARCHIVE_WARN) throw std::runtime_error(archive_error_string(a_));
  }

  struct archive* a_;
};

// Every entry below `root` (links not followed), by relative path: file contents, "<dir>" for
// folders, "-> target" for links (the target as the link holds it).
inline std::map<QString, QByteArray> folderSnapshot(const QString& root) {
  std::map<QString, QByteArray> out;
  // Hidden brings in dot files, and System broken links and special files; a comparison would miss
  // them otherwise.
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info(path);
    const QString rel = QDir(root).relativeFilePath(path);
    // Links are tested first because isDir follows them: a link to a folder would otherwise count
    // as a folder.
    if (info.isSymLink()) {
      out[rel] = "-> " + QByteArray::fromStdString(
                             std::filesystem::read_symlink(QFile::encodeName(path).toStdString()).string());
    } else if (info.isDir()) {
      out[rel] = "<dir>";
    } else {
      QFile f(path);
      out[rel] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
  }
  return out;
}

}  // namespace vorlane::fakes
