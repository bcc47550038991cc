#include "app/utils/yaml_map_converter.h"

#include <QRegularExpression>
#include <QString>
#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>

#include "app/utils/library_on_first_use.h"
#include "app/utils/outside_json.h"
#include "app/utils/text_form.h"

namespace vorlane::YamlMapConverter {

namespace {

bool matches(const std::string& text, const QRegularExpression& re) {
  return re.match(QString::fromStdString(text)).hasMatch();
}

QRegularExpression anchored(const char* pattern) {
  return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
}

// A plain scalar resolved by the core schema; quoted scalars are always texts.
Json resolveScalar(const YamlNode& node) {
  const std::string& text = node.scalar;
  if (node.tag == "!") return text;
  if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL") return nullptr;
  if (text == "true" || text == "True" || text == "TRUE") return true;
  if (text == "false" || text == "False" || text == "FALSE") return false;
  static const QRegularExpression decimal = anchored("[-+]?[0-9]+");
  static const QRegularExpression octal = anchored("0o[0-7]+");
  static const QRegularExpression hex = anchored("0x[0-9a-fA-F]+");
  static const QRegularExpression real = anchored(R"([-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?)");
  static const QRegularExpression infinity = anchored(R"([-+]?\.(inf|Inf|INF))");
  static const QRegularExpression nan = anchored(R"(\.(nan|NaN|NAN))");
  try {
    if (matches(text, decimal)) return std::stoll(text, nullptr, 10);
    if (matches(text, octal)) return std::stoll(text.substr(2), nullptr, 8);
    if (matches(text, hex)) return std::stoll(text.substr(2), nullptr, 16);
  } catch (const std::out_of_range&) {
    return text;
  }
  if (matches(text, real)) {
    // from_chars, unlike stod, does not depend on the process locale.
    const std::string_view digits = text.front() == '+' ? std::string_view(text).substr(1) : std::string_view(text);
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc() && end == digits.data() + digits.size()) return value;
    return text;
  }
  if (matches(text, infinity)) {
    return text.front() == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (matches(text, nan)) return std::numeric_limits<double>::quiet_NaN();
  return text;
}

std::string keyText(const YamlNode& key) {
  if (key.kind != YamlNode::Kind::Scalar) return Json(convertNode(key)).dump();
  const Json value = resolveScalar(key);
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_float()) return text::of(value.get<double>());
  return value.dump();
}

FormatError duplicateKey(const std::string& key) {
  return FormatError("Invalid YAML: duplicate key \"" + key.substr(0, 64) + "\"");
}

// Nodes a document may hold with its aliases expanded: a manifest has a few, while seventy thousand
// already take seconds.
constexpr int kMaxExpandedNodes = 10000;

// YAML forbids a key twice in one map; a reader that kept the last value would let a second
// "version_uid" line change what a manifest says.
void requireUniqueKeys(const YamlNode& node) {
  if (node.kind == YamlNode::Kind::Map) {
    std::set<std::string> keys;
    for (size_t i = 0; i + 1 < node.items.size(); i += 2) {
      requireUniqueKeys(node.items[i]);
      const std::string key = keyText(node.items[i]);
      if (!keys.insert(key).second) throw duplicateKey(key);
      requireUniqueKeys(node.items[i + 1]);
    }
  } else {
    for (const YamlNode& item : node.items) requireUniqueKeys(item);
  }
}

}  // namespace

Json toMap(const YamlNode& map) {
  if (map.kind != YamlNode::Kind::Map) throw std::invalid_argument("expected a YAML map");
  Json out = Json::object();
  for (size_t i = 0; i + 1 < map.items.size(); i += 2) {
    std::string key = keyText(map.items[i]);
    // Distinct keys with one text form (1 and "1") would otherwise overwrite each other.
    if (out.contains(key)) throw duplicateKey(key);
    out[std::move(key)] = convertNode(map.items[i + 1]);
  }
  return out;
}

Json convertNode(const YamlNode& node) {
  switch (node.kind) {
    case YamlNode::Kind::Map:
      return toMap(node);
    case YamlNode::Kind::Sequence: {
      Json list = Json::array();
      for (const YamlNode& item : node.items) list.push_back(convertNode(item));
      return list;
    }
    case YamlNode::Kind::Scalar:
      return resolveScalar(node);
    case YamlNode::Kind::Null:
      return nullptr;
  }
  return nullptr;
}

YamlNode parse(const std::string& text) {
  // The texts read become JSON texts, which are UTF-8 only.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  const QString decoded = utf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  if (utf8.hasError()) throw FormatError("Invalid YAML: not UTF-8");
  // Only the characters YAML allows: yaml-cpp mis-reads a NUL, giving texts that are not UTF-8.
  for (const unsigned char c : text) {
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f)
      throw FormatError("Invalid YAML: a control character");
  }
  // Null, with the reason said once on stderr, when the object cannot be opened.
  static const auto read = LibraryOnFirstUse::entryBesideThisCode<YamlRead>(
      QStringLiteral("libvorlane_yaml_reading.so"), "the YAML reading", kYamlRead);
  if (!read) throw std::runtime_error("the YAML reading could not be loaded");
  YamlNode root;
  std::string error;
  if (!read(text, YamlBounds{kMaxExpandedNodes, json::kMaxDepth}, root, error))
    throw FormatError("Invalid YAML: " + error);
  requireUniqueKeys(root);
  return root;
}

}  // namespace vorlane::YamlMapConverter
