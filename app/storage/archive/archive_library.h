#pragma once

// libarchive, opened the first time an archive is read or written: a start maps neither it nor
// the compression, crypto and XML libraries it brings. Its types and constants come from its
// headers as usual; its functions only through archiveLibrary().

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

namespace vorlane {

// libarchive turns names between UTF-8 and the thread's locale (pax headers, zip entries), and
// under a C or POSIX locale (a session with no LANG) it finds no form of a name outside ASCII: it
// crashes writing such a name and reads it as none. Whatever reads or writes archive names holds
// one of these meanwhile: the thread uses a UTF-8 locale of its own, names are UTF-8 on disk.
class ArchiveUtf8Names {
 public:
  ArchiveUtf8Names() : utf8_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
    if (utf8_) previous_ = ::uselocale(utf8_);
  }
  ~ArchiveUtf8Names() {
    if (!utf8_) return;
    ::uselocale(previous_);
    ::freelocale(utf8_);
  }
  ArchiveUtf8Names(const ArchiveUtf8Names&) = delete;
  ArchiveUtf8Names& operator=(const ArchiveUtf8Names&) = delete;

 private:
  locale_t utf8_;
  locale_t previous_ = nullptr;
};

struct ArchiveLibrary {
  decltype(&::archive_entry_clear) entry_clear = nullptr;
  decltype(&::archive_entry_filetype) entry_filetype = nullptr;
  decltype(&::archive_entry_free) entry_free = nullptr;
  decltype(&::archive_entry_hardlink) entry_hardlink = nullptr;
  decltype(&::archive_entry_new) entry_new = nullptr;
  decltype(&::archive_entry_pathname) entry_pathname = nullptr;
  decltype(&::archive_entry_set_filetype) entry_set_filetype = nullptr;
  decltype(&::archive_entry_set_gid) entry_set_gid = nullptr;
  decltype(&::archive_entry_set_mode) entry_set_mode = nullptr;
  decltype(&::archive_entry_set_mtime) entry_set_mtime = nullptr;
  decltype(&::archive_entry_set_pathname_utf8) entry_set_pathname_utf8 = nullptr;
  decltype(&::archive_entry_set_size) entry_set_size = nullptr;
  decltype(&::archive_entry_set_uid) entry_set_uid = nullptr;
  decltype(&::archive_entry_size) entry_size = nullptr;
  decltype(&::archive_entry_size_is_set) entry_size_is_set = nullptr;
  decltype(&::archive_error_string) error_string = nullptr;
  decltype(&::archive_read_data_block) read_data_block = nullptr;
  decltype(&::archive_read_free) read_free = nullptr;
  decltype(&::archive_read_new) read_new = nullptr;
  decltype(&::archive_read_next_header) read_next_header = nullptr;
  decltype(&::archive_read_open_filename) read_open_filename = nullptr;
  decltype(&::archive_read_support_filter_none) read_support_filter_none = nullptr;
  decltype(&::archive_read_support_format_gnutar) read_support_format_gnutar = nullptr;
  decltype(&::archive_read_support_format_tar) read_support_format_tar = nullptr;
  decltype(&::archive_read_support_format_zip) read_support_format_zip = nullptr;
  decltype(&::archive_write_add_filter_none) write_add_filter_none = nullptr;
  decltype(&::archive_write_close) write_close = nullptr;
  decltype(&::archive_write_data) write_data = nullptr;
  decltype(&::archive_write_finish_entry) write_finish_entry = nullptr;
  decltype(&::archive_write_free) write_free = nullptr;
  decltype(&::archive_write_header) write_header = nullptr;
  decltype(&::archive_write_new) write_new = nullptr;
  decltype(&::archive_write_open2) write_open2 = nullptr;
  decltype(&::archive_write_set_bytes_in_last_block) write_set_bytes_in_last_block = nullptr;
  decltype(&::archive_write_set_bytes_per_block) write_set_bytes_per_block = nullptr;
  decltype(&::archive_write_set_format_pax) write_set_format_pax = nullptr;
};

// The library's functions; raises ArchiveError with the reason when it cannot be opened.
const ArchiveLibrary& archiveLibrary();

}  // namespace vorlane
