/*
 * Opens libarchive at run time and gives the rest of the program its functions as a table of typed
 * pointers. The first call of the accessor runs the loader, which opens the library, fills the
 * table name by name and notes any failure as text. The accessor then either throws that text or
 * returns the one shared table, so callers never receive a partly usable one.
 */
#include "app/storage/archive/archive_library.h"

#include <string>

#include "app/storage/archive/archive_extractor.h"
#include "app/utils/library_on_first_use.h"

namespace vorlane {

namespace {

struct Loaded {
  ArchiveLibrary functions;
  // Empty means success; any other text makes archiveLibrary() throw, so `functions` is then never
  // handed out.
  std::string failure;
};

Loaded load() {
  Loaded out;
  // The pointer types come from the headers at build time, so the library opened must match their
  // ABI. `library` ends with this function while the pointers live on: its end must leave the
  // library mapped.
  LibraryOnFirstUse library(QStringLiteral("archive"), VORLANE_ARCHIVE_SOVERSION, "libarchive");
  if (!library.load()) {
    out.failure = library.failure();
    return out;
  }
  ArchiveLibrary& f = out.functions;
  // The compiler cannot check a symbol's name against its field: a wrong one would still build. A
  // field added to ArchiveLibrary needs a line here too, or it stays null.
  library.resolve(f.entry_clear, "archive_entry_clear");
  library.resolve(f.entry_filetype, "archive_entry_filetype");
  library.resolve(f.entry_free, "archive_entry_free");
  library.resolve(f.entry_hardlink, "archive_entry_hardlink");
  library.resolve(f.entry_new, "archive_entry_new");
  library.resolve(f.entry_pathname, "archive_entry_pathname");
  library.resolve(f.entry_set_filetype, "archive_entry_set_filetype");
  library.resolve(f.entry_set_gid, "archive_entry_set_gid");
  library.resolve(f.entry_set_mode, "archive_entry_set_mode");
  library.resolve(f.entry_set_mtime, "archive_entry_set_mtime");
  library.resolve(f.entry_set_pathname_utf8, "archive_entry_set_pathname_utf8");
  library.resolve(f.entry_set_size, "archive_entry_set_size");
  library.resolve(f.entry_set_uid, "archive_entry_set_uid");
  library.resolve(f.entry_size, "archive_entry_size");
  library.resolve(f.entry_size_is_set, "archive_entry_size_is_set");
  library.resolve(f.error_string, "archive_error_string");
  library.resolve(f.read_data_block, "archive_read_data_block");
  library.resolve(f.read_free, "archive_read_free");
  library.resolve(f.read_new, "archive_read_new");
  library.resolve(f.read_next_header, "archive_read_next_header");
  library.resolve(f.read_open_filename, "archive_read_open_filename");
  library.resolve(f.read_support_filter_none, "archive_read_support_filter_none");
  library.resolve(f.read_support_format_gnutar, "archive_read_support_format_gnutar");
  library.resolve(f.read_support_format_tar, "archive_read_support_format_tar");
  library.resolve(f.read_support_format_zip, "archive_read_support_format_zip");
  library.resolve(f.write_add_filter_none, "archive_write_add_filter_none");
  library.resolve(f.write_close, "archive_write_close");
  library.resolve(f.write_data, "archive_write_data");
  library.resolve(f.write_finish_entry, "archive_write_finish_entry");
  library.resolve(f.write_free, "archive_write_free");
  library.resolve(f.write_header, "archive_write_header");
  library.resolve(f.write_new, "archive_write_new");
  library.resolve(f.write_open2, "archive_write_open2");
  library.resolve(f.write_set_bytes_in_last_block, "archive_write_set_bytes_in_last_block");
  library.resolve(f.write_set_bytes_per_block, "archive_write_set_bytes_per_block");
  library.resolve(f.write_set_format_pax, "archive_write_set_format_pax");
  out.failure = library.failure();
  return out;
}

}  // namespace

const ArchiveLibrary& archiveLibrary() {
  // Initialised once, even when several threads call first; a recorded failure is kept as well, so
  // later calls throw the same text without trying again.
  static const Loaded loaded = load();
  if (!loaded.failure.empty()) throw ArchiveError(loaded.failure);
  return loaded.functions;
}

}  // namespace vorlane
