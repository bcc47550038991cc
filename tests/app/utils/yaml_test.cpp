/*
 * Checks the YAML writer and reader, apart and against each other. The writer turns Json into
 * text; parse reads text into a node tree and refuses malformed, too deep or too large input;
 * toMap then turns the tree into Json. Several tests send a value through all three and expect the
 * same value back, which proves that quoting and number formats lose nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "app/utils/outside_json.h"
#include "app/utils/yaml_map_converter.h"
#include "app/utils/yaml_writer.h"

using namespace vorlane;

TEST(YamlWriter, NestedMapsAndLists) {
  const Json value = Json::parse(R"({"outer":{"inner":1},"tags":[true,"x"]})");
  // A nested map or list goes on its own lines, indented by two spaces, and an empty line
  // separates it from the next key.
  EXPECT_EQ(YamlWriter().write(value), "outer: \n  inner: 1\n\ntags: \n  - true\n  - \"x\"");
  // An empty map and an empty list both become a bare key, and 2.0 keeps its fraction so that it
  // still reads as a real.
  EXPECT_EQ(YamlWriter().write(Json::parse(R"({"a":{},"b":[],"c":null,"d":1.5,"e":2.0,"f":false})")),
            "a: \n\nb: \n\nc: null\nd: 1.5\ne: 2.0\nf: false");
  EXPECT_EQ(YamlWriter().write(Json::parse(R"({"l":[{"k":"v"},[1]]})")), "l: \n  - \n    k: \"v\"\n\n  - \n    - 1");
}

TEST(YamlWriter, RealsInDecimalsAndReadBackAsTheSameReal) {
  // 0.000001 and 1e16 are written out in decimals, while 1e-7 and 1e21 keep an exponent.
  const std::pair<double, const char*> cases[] = {
      {0.000001, "r: 0.000001"}, {1e16, "r: 10000000000000000.0"},
      {-2.5, "r: -2.5"},         {1e-7, "r: 1e-7"},
      {1e21, "r: 1e+21"},        {0.0, "r: 0.0"},
  };
  for (const auto& [value, text] : cases) {
    const std::string yaml = YamlWriter().write(Json{{"r", value}});
    EXPECT_EQ(yaml, text);
    const Json back = YamlMapConverter::toMap(YamlMapConverter::parse(yaml));
    // The type is checked first, because an integer read back would also convert to an equal
    // double.
    ASSERT_TRUE(back["r"].is_number_float()) << yaml;
    EXPECT_EQ(back["r"].get<double>(), value) << yaml;
  }
}

TEST(YamlWriter, TextsAreEscapedSoTheyCannotChangeTheDocument) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  // Quotes, backslashes, control characters and the line breaks U+0085, U+2028 and U+2029 are
  // escaped, while other text beyond ASCII stays as it is. Unescaped, the newline in the fifth
  // case would start a second version_uid key. The text with a NUL needs its length of 9, since a
  // plain literal would end at the NUL.
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\b", "\"a\\\\b\""},
      {"back\\\"slash", "\"back\\\\\\\"slash\""},
      {"v1\nversion_uid: \"evil\"", "\"v1\\nversion_uid: \\\"evil\\\"\""},
      {"cr\r tab\t", "\"cr\\r tab\\t\""},
      {std::string("nul\0bell\x07", 9) + "\x1b\x7f", "\"nul\\u0000bell\\u0007\\u001B\\u007F\""},
      {"c1\xC2\x85 ls\xE2\x80\xA8 ps\xE2\x80\xA9", "\"c1\\u0085 ls\\u2028 ps\\u2029\""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(yamlQuoted(c.text), c.quoted);
    // What a YAML reader gets back is the text itself, in one key.
    const Json map =
        YamlMapConverter::toMap(YamlMapConverter::parse(YamlWriter().write(Json{{"version_uid", c.text}})));
    EXPECT_EQ(map, (Json{{"version_uid", c.text}})) << c.quoted;
  }
}

TEST(YamlMapConverter, ScalarsKeysAndNesting) {
  // Quoting decides the type: "42" stays a text and 42 becomes an integer. A tilde and a missing
  // value both give null, and the number used as the first key becomes the text "1".
  const Json map =
      YamlMapConverter::toMap(YamlMapConverter::parse("1: one\n"
                                                      "s: \"42\"\n"
                                                      "i: 42\n"
                                                      "neg: -7\n"
                                                      "hex: 0x1F\n"
                                                      "r: 1.5\n"
                                                      "b: true\n"
                                                      "n: ~\n"
                                                      "e:\n"
                                                      "nested:\n  k: [1, 'x', null]\n"
                                                      "inf: -.inf\n"));
  EXPECT_TRUE(map["1"] == "one");
  EXPECT_TRUE(map["s"].is_string());
  EXPECT_EQ(map["i"], 42);
  EXPECT_EQ(map["neg"], -7);
  EXPECT_EQ(map["hex"], 31);
  EXPECT_DOUBLE_EQ(map["r"].get<double>(), 1.5);
  EXPECT_EQ(map["b"], true);
  EXPECT_TRUE(map["n"].is_null());
  EXPECT_TRUE(map["e"].is_null());
  EXPECT_EQ(map["nested"], Json::parse(R"({"k":[1,"x",null]})"));
  EXPECT_TRUE(std::isinf(map["inf"].get<double>()));
  std::vector<std::string> keys;
  for (const auto& [k, v] : map.items()) keys.push_back(k);
  // The keys come back in the order of the document, not sorted.
  EXPECT_EQ(keys, (std::vector<std::string>{"1", "s", "i", "neg", "hex", "r", "b", "n", "e", "nested", "inf"}));
  // A list at the root is well-formed YAML but no map, so it gives invalid_argument instead of
  // FormatError.
  EXPECT_THROW(YamlMapConverter::toMap(YamlMapConverter::parse("- a")), std::invalid_argument);
  // A key twice in one map, also through another spelling of the same value, is malformed.
  for (const char* text :
       {"a: 1\na: 2", "1: x\n0x1: y", "true: 1\nTrue: 2\n", "l:\n  - {k: 1, k: 1}", "o:\n  i: 1\n  i: 2"}) {
    EXPECT_THROW(YamlMapConverter::parse(text), FormatError) << text;
  }
  // Distinct keys that share a text form cannot both be kept.
  EXPECT_THROW(YamlMapConverter::toMap(YamlMapConverter::parse("1: x\n\"1\": y")), FormatError);
  // The same key at two depths is no duplicate.
  EXPECT_EQ(YamlMapConverter::toMap(YamlMapConverter::parse("a: 1\nb:\n  a: 2")),
            Json::parse(R"({"a":1,"b":{"a":2}})"));
  EXPECT_THROW(YamlMapConverter::parse("a: [unclosed"), FormatError);
}

TEST(YamlMapConverter, NestingAndAliasesAreBoundedBeforeConversion) {
  // Wraps the number in depth lists under one key, so a depth of 2 gives k: [[1]].
  const auto nested = [](int depth) {
    std::string out;
    for (int i = 0; i < depth; ++i) out += "[";
    out += "1";
    for (int i = 0; i < depth; ++i) out += "]";
    return "k: " + out;
  };
  // The map itself is one level: 63 lists inside it reach the limit of outside JSON.
  EXPECT_NO_THROW(YamlMapConverter::toMap(YamlMapConverter::parse(nested(json::kMaxDepth - 1))));
  // a0 holds 10 texts and each later line names the previous one ten times, so a1 stands for 100,
  // a2 for 1000 and a9 for ten billion, all from ten short lines.
  std::string laughs = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int i = 1; i < 10; ++i) {
    laughs += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [";
    for (int j = 0; j < 10; ++j) laughs += std::string(j ? ", " : "") + "*a" + std::to_string(i - 1);
    laughs += "]\n";
  }
  // A question mark opens a key that may itself be a list or a map, so the limits have to cover
  // keys as well as values.
  const std::pair<std::string, std::string> refused[] = {
      {nested(json::kMaxDepth), "nested deeper than 64 levels"},
      // An alias to the node around it would never end.
      {"a: &a [*a]", "nested deeper than 64 levels"},
      {"? &k {x: *k}\n: v", "nested deeper than 64 levels"},
      // A key of a list holding a text that is not UTF-8 (its text form is JSON), and a value.
      {"? [a\xff]\n: v", "not UTF-8"},
      {"k: \"\xdf\xdf\"", "not UTF-8"},
      // Characters YAML does not allow: yaml-cpp reads a NUL into bytes that are not UTF-8.
      {std::string("? [a\0b]\n: v", 11), "a control character"},
      {"k: a\x01b", "a control character"},
      // Ten levels of ten aliases: ten billion nodes once expanded.
      {laughs, "more than 10000 nodes"},
  };
  for (const auto& [text, message] : refused) {
    // Shortens the label, because some of these texts are long.
    SCOPED_TRACE(text.substr(0, 60));
    try {
      // Calls parse alone: the refusal must come before toMap would expand the aliases.
      YamlMapConverter::parse(text);
      ADD_FAILURE() << "read";
    } catch (const FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}
