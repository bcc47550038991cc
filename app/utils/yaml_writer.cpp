/*
 * Builds YAML text by recursion: writeInternal passes containers to writeMap and writeList, which
 * call it back one level deeper for each child. A container's text begins with a line break, which
 * puts it below its parent's "key: " or "- "; `write` strips the one left at the very top.
 */
#include "app/utils/yaml_writer.h"

#include <cstdio>

#include "app/utils/text_form.h"

namespace vorlane {

namespace {

void appendUnicodeEscape(std::string& out, char32_t cp) {
  // The escape takes six characters and a terminating zero. Callers pass at most U+2029, so four
  // hex digits are enough.
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
  out += buf;
}

// The code point starting at text[i] when it is a two- or three-byte UTF-8 sequence YAML reads as
// a control character or line break (C1 controls, U+2028, U+2029); 0 otherwise.
char32_t nonPrintableMultibyte(const std::string& text, std::size_t i, std::size_t& length) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  // `b` checks no bounds, so the size test must come before the next byte is read; a text ending
  // in 0xC2 gives 0. In this range the second byte equals the code point: C2 85 is U+0085.
  if (b(0) == 0xC2 && i + 1 < text.size() && b(1) >= 0x80 && b(1) <= 0x9F) {
    length = 2;
    return b(1);
  }
  if (b(0) == 0xE2 && i + 2 < text.size() && b(1) == 0x80 && (b(2) == 0xA8 || b(2) == 0xA9)) {
    length = 3;
    return b(2) == 0xA8 ? U'\u2028' : U'\u2029';
  }
  return 0;
}

}  // namespace

std::string yamlQuoted(const std::string& text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        out += "\\\\";
        continue;
      case '"':
        out += "\\\"";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    if (u < 0x20 || u == 0x7F) {
      appendUnicodeEscape(out, u);
      continue;
    }
    std::size_t length = 0;
    // Lead bytes of the sequences sought start at 0xC2; continuation bytes lie below it and are
    // copied as they are.
    if (u >= 0xC2) {
      if (const char32_t cp = nonPrintableMultibyte(text, i, length)) {
        appendUnicodeEscape(out, cp);
        // The loop's own ++i passes the last byte, so a three-byte sequence adds 2 here.
        i += length - 1;
        continue;
      }
    }
    out += c;
  }
  return out + "\"";
}

std::string YamlWriter::write(const Json& value) const {
  std::string out = writeInternal(value, 0);
  if (!out.empty() && out.front() == '\n') out.erase(0, 1);
  // Trimming cannot reach into a text, since that ends in its closing quote.
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ' || out.back() == '\t' || out.back() == '\r')) {
    out.pop_back();
  }
  return out;
}

std::string YamlWriter::writeInternal(const Json& value, int level) const {
  if (value.is_array()) return writeList(value, level);
  if (value.is_object()) return writeMap(value, level);
  if (value.is_string()) return yamlQuoted(value.get_ref<const std::string&>());
  if (value.is_number_float()) return text::of(value.get<double>());
  return value.dump();  // integers, booleans, null
}

std::string YamlWriter::writeMap(const Json& map, int level) const {
  std::string out = "\n";
  const std::string indent(static_cast<std::size_t>(level * kIndent), ' ');
  for (const auto& [key, value] : map.items()) {
    out += indent;
    out += key;
    out += ": ";
    out += writeInternal(value, level + 1);
    // Follows a nested container's own final line break, so a blank line comes after it:
    // {"a":{"b":1},"c":2} gives "a: ", "  b: 1", an empty line, then "c: 2".
    out += '\n';
  }
  return out;
}

std::string YamlWriter::writeList(const Json& list, int level) const {
  std::string out = "\n";
  const std::string indent(static_cast<std::size_t>(level * kIndent), ' ');
  for (const Json& item : list) {
    out += indent;
    out += "- ";
    // The item's level only matters if it is a container: [[1]] puts the inner "- 1" on its own
    // line, two spaces in.
    out += writeInternal(item, level + 1);
    out += '\n';
  }
  return out;
}

}  // namespace vorlane
