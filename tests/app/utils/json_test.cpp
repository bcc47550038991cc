#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/utils/json.h"
#include "app/utils/outside_json.h"
#include "app/utils/text_form.h"
#include "tools/fake_cloud/fake_cloud.h"

using vorlane::Json;
using vorlane::JsonReadError;
using vorlane::json::Reader;

namespace {

template <typename Fn>
JsonReadError readError(Fn fn) {
  try {
    fn();
  } catch (const JsonReadError& e) {
    return e;
  }
  ADD_FAILURE() << "no JsonReadError";
  return JsonReadError("", "", "");
}

}  // namespace

TEST(JsonReader, TypedReadsAcceptTheirTypes) {
  const Json obj = Json::parse(R"({"s":"x","b":true,"i":3,"r":3.0,"f":2.5,"o":{},"a":[],"n":null,"l":["a","b"]})");
  const Reader r(obj, "Rec");
  EXPECT_EQ(r.requireString("s"), "x");
  EXPECT_TRUE(r.requireBool("b"));
  EXPECT_EQ(r.requireInt("i"), 3);
  EXPECT_EQ(r.requireInt("r"), 3);
  EXPECT_DOUBLE_EQ(r.requireDouble("f"), 2.5);
  EXPECT_DOUBLE_EQ(r.requireDouble("i"), 3.0);
  EXPECT_TRUE(r.requireObject("o").is_object());
  EXPECT_TRUE(r.requireArray("a").is_array());
  EXPECT_FALSE(r.optionalString("n").has_value());
  EXPECT_FALSE(r.optionalString("missing").has_value());
  EXPECT_EQ(r.stringList("l"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(r.stringList("n").empty());
}

TEST(JsonReader, FailuresNameTheKeyTheRecordAndTheProblem) {
  const Json obj = Json::parse(R"({"s":1,"i":2.5,"n":null,"l":["a",1]})");
  const Reader r(obj, "Rec");
  struct Case {
    std::function<void()> read;
    std::string key;
    std::string message;
  };
  const Case cases[] = {
      {[&] { r.requireString("s"); }, "s", "expected string, got integer"},
      {[&] { r.requireInt("i"); }, "i", "expected integer, got real"},
      {[&] { r.requireString("n"); }, "n", "missing required value"},
      {[&] { r.requireBool("absent"); }, "absent", "missing required value"},
      {[&] { r.optionalBool("s"); }, "s", "expected boolean, got integer"},
      {[&] { r.stringList("l"); }, "l", "expected list of strings, got integer"},
  };
  for (const auto& c : cases) {
    const auto e = readError(c.read);
    EXPECT_EQ(e.key(), c.key);
    EXPECT_EQ(e.typeName(), "Rec");
    EXPECT_EQ(e.message(), c.message);
  }
  EXPECT_STREQ(readError([&] { r.requireString("s"); }).what(),
               "Could not read Rec key \"s\": expected string, got integer");
  EXPECT_EQ(readError([] { Reader(Json::array(), "Rec"); }).message(), "expected an object, got array");
  // A malformed text, and a number no double holds, fail the read naming the record.
  for (const char* text : {"{", "{\"id\": 1e400}", "[-1e999]"}) {
    EXPECT_EQ(readError([text] { vorlane::json::parse(text, "Rec"); }).typeName(), "Rec") << text;
  }
}

TEST(JsonUnion, DiscriminatorMustBeKnown) {
  const std::vector<std::string> known{"default", "uninitialized"};
  EXPECT_EQ(vorlane::json::unionType(Json::parse(R"({"runtimeType":"default"})"), "S", known), "default");
  const auto missing = readError([&] { vorlane::json::unionType(Json::object(), "LocalSettingsState", known); });
  EXPECT_EQ(missing.key(), "runtimeType");
  EXPECT_EQ(missing.typeName(), "LocalSettingsState");
  EXPECT_EQ(missing.message(), "Invalid union type \"null\"!");
  const auto other = readError(
      [&] { vorlane::json::unionType(Json::parse(R"({"runtimeType":"other"})"), "LocalSettingsState", known); });
  EXPECT_EQ(other.message(), "Invalid union type \"other\"!");
}

TEST(JsonCompare, IgnoresObjectKeyOrderButNotArrayOrder) {
  EXPECT_TRUE(vorlane::json::equalIgnoringOrder(Json::parse(R"({"a":1,"b":{"c":[1,2],"d":2.0}})"),
                                                Json::parse(R"({"b":{"d":2,"c":[1,2]},"a":1})")));
  EXPECT_FALSE(vorlane::json::equalIgnoringOrder(Json::parse(R"({"a":[1,2]})"), Json::parse(R"({"a":[2,1]})")));
  EXPECT_FALSE(vorlane::json::equalIgnoringOrder(Json::parse(R"({"a":1})"), Json::parse(R"({"a":1,"b":null})")));
  EXPECT_FALSE(vorlane::json::equalIgnoringOrder(Json::parse(R"({"a":"1"})"), Json::parse(R"({"a":1})")));
}

TEST(TextForm, RecordsAndValues) {
  using vorlane::text::TextForm;
  EXPECT_EQ(TextForm("LoadSource.network").str(), "LoadSource.network()");
  std::optional<std::string> none;
  EXPECT_EQ(TextForm("R").field("a", std::string("x")).field("b", none).field("c", 5.0).field("d", true).str(),
            "R(a: x, b: null, c: 5.0, d: true)");
  EXPECT_EQ(vorlane::text::of(0.1), "0.1");
  EXPECT_EQ(vorlane::text::of(std::vector<std::string>{"a", "b"}), "[a, b]");
  EXPECT_EQ(TextForm("T").secret("token", true).secret("other", false).str(), "T(token: <redacted>, other: null)");
}

TEST(JsonReader, TruncatedIntegersCutTowardZeroAndRejectWhatNoInt64Holds) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  };
  const Case cases[] = {
      {"12", 12},
      {"12.9", 12},
      {"-12.9", -12},
      {"-0.5", 0},
      {"1e3", 1000},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"-9223372036854775808.0", INT64_MIN},
      {"9223372036854775808", std::nullopt},  // an unsigned beyond int64
      {"9223372036854775808.0", std::nullopt},
      {"1e300", std::nullopt},
      {"\"12\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(vorlane::json::truncatedInt(Json::parse(c.text)), c.value) << c.text;
  const Json obj = Json::parse(R"({"a":3.7,"b":"x","c":null})");
  EXPECT_EQ(Reader(obj, "T").requireTruncatedInt("a"), 3);
  EXPECT_EQ(Reader(obj, "T").optionalTruncatedInt("c"), std::nullopt);
  EXPECT_EQ(readError([&] { Reader(obj, "T").requireTruncatedInt("b"); }).message(), "expected integer, got string");
  EXPECT_EQ(readError([&] { Reader(obj, "T").requireTruncatedInt("c"); }).message(), "missing required value");
}

TEST(JsonReader, IntegersBeyondInt64DoNotWrap) {
  const Json obj = Json::parse(R"({"big":9223372036854775808,"max":9223372036854775807})");
  EXPECT_THROW(Reader(obj, "T").requireInt("big"), JsonReadError);
  EXPECT_EQ(Reader(obj, "T").requireInt("max"), INT64_MAX);
}

namespace {

std::string nestedText(int depth, const std::string& open, const std::string& close, const std::string& inner) {
  std::string out;
  for (int i = 0; i < depth; ++i) out += open;
  out += inner;
  for (int i = 0; i < depth; ++i) out += close;
  return out;
}

}  // namespace

TEST(JsonParse, NestingIsRefusedPastTheLimitWhateverTheBrackets) {
  using vorlane::json::kMaxDepth;
  const std::string tooDeep = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
  struct Case {
    std::string text;
    bool reads;
  };
  const Case cases[] = {
      {nestedText(kMaxDepth, "[", "]", "1"), true},
      {nestedText(kMaxDepth, R"({"a":)", "}", "1"), true},
      {nestedText(kMaxDepth / 2, R"({"a":[)", "]}", ""), true},
      {nestedText(kMaxDepth + 1, "[", "]", "1"), false},
      {nestedText(kMaxDepth + 1, R"({"a":)", "}", "1"), false},
      // Brackets inside texts, escaped quotes among them, nest nothing.
      {"[" + nestedText(kMaxDepth - 1, "[", "]", R"("[[[[\"{{{{")") + "]", true},
      // The event that once overflowed the stack: a member 100,000 deep, then another member.
      {"{\"a\":" + nestedText(100000, R"({"a":)", "}", "1") + R"(,"b":2})", false},
      {nestedText(400000, "[", "]", ""), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    if (c.reads) {
      EXPECT_NO_THROW(vorlane::json::parse(c.text, "Rec"));
      EXPECT_FALSE(vorlane::json::parseOrDiscarded(c.text).is_discarded());
    } else {
      const auto e = readError([&] { vorlane::json::parse(c.text, "Rec"); });
      EXPECT_EQ(e.typeName(), "Rec");
      EXPECT_EQ(e.message(), tooDeep);
      EXPECT_TRUE(vorlane::json::parseOrDiscarded(c.text).is_discarded());
    }
  }
}

TEST(JsonParse, OnlyASyntaxErrorSaysWhereTheTextStoppedBeingJson) {
  struct Case {
    const char* text;
    bool syntax;
  };
  const Case cases[] = {
      {"{\"a\": tru}", true}, {"[1, 2", true}, {"\"\xff\"", true}, {"1e30030", false}, {"[-1e999]", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      vorlane::json::parse(c.text, "Rec");
      ADD_FAILURE() << "no error";
    } catch (const JsonReadError& e) {
      EXPECT_EQ(e.typeName(), "Rec");
      EXPECT_EQ(dynamic_cast<const vorlane::json::JsonSyntaxError*>(&e) != nullptr, c.syntax) << e.what();
    }
    EXPECT_TRUE(vorlane::json::parseOrDiscarded(c.text).is_discarded());
  }
  try {
    vorlane::json::parse("[1, x]");
    ADD_FAILURE() << "no error";
  } catch (const vorlane::json::JsonSyntaxError& e) {
    EXPECT_EQ(e.position(), 5u);
  }
}

namespace {

// The same tree as nlohmann builds: each node of the same kind (integers signed or not) and value.
void expectSameTree(const Json& got, const Json& want, const std::string& at) {
  ASSERT_EQ(got.type(), want.type()) << at;
  if (got.is_object()) {
    ASSERT_EQ(got.size(), want.size()) << at;
    auto g = got.begin();
    for (auto w = want.begin(); w != want.end(); ++w, ++g) {
      ASSERT_EQ(g.key(), w.key()) << at;
      expectSameTree(g.value(), w.value(), at + "/" + w.key());
    }
  } else if (got.is_array()) {
    ASSERT_EQ(got.size(), want.size()) << at;
    for (std::size_t i = 0; i < got.size(); ++i) expectSameTree(got[i], want[i], at + "/" + std::to_string(i));
  } else if (got.is_number_float()) {
    // Bit for bit: -0.0 and 0.0 apart.
    EXPECT_EQ(std::signbit(got.get<double>()), std::signbit(want.get<double>())) << at;
    EXPECT_EQ(got.dump(), want.dump()) << at;
  } else {
    EXPECT_EQ(got, want) << at;
  }
}

}  // namespace

// The toolkit's parse reads every text as nlohmann's parser does, or fails as it does.
TEST(JsonParse, ReadsEveryTextAsNlohmannDoes) {
  std::vector<std::string> texts = {
      "0", "-0", "[-0,0,-0.0]", "-0e0", "1.0", "1e2", "0.1e2", "1e-7", "1.5e-320", "-1e-400", "9007199254740993",
      "18446744073709551615", "18446744073709551616", "-9223372036854775808", "-9223372036854775809",
      "9223372036854775808", "123456789012345678901234567890", R"({"a":1,"a":{"b":2},"c":3,"a":[4]})",
      R"({"":"","\u0000":"\u0000"})", R"(["\u00e9","\ud83d\ude00","\/","é","\n\t"])",
      R"({"date":"2026-03-02","n":-0.5})", " \t\r\n{ \"a\" : [ true , false , null ] } \n", "[]", "{}", "\"\"",
      "[[],[{}],{\"a\":[]}]",
      // Refused by both: their errors are nlohmann's.
      "", "  ", "1 2", "{}x", "[1,]", "{\"a\":1,}", "01", "1.", ".5", "+1", "tru", "nul", "-", "\"\t\"", "\"\\ud800\"",
      "\"\\udc00\"", "\"\\ud800\\u0041\"", "\"\xc3\x28\"", "\"\xed\xa0\x80\"", "1e400", "[1e400]", "{\"a\" 1}", "[1 2]",
      "\"abc"};
  const QDir seeds(vorlane::fake_cloud::FakeCloud::defaultDataDir());
  for (const QString& name : seeds.entryList({"*.json"}, QDir::Files)) {
    QFile file(seeds.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    texts.push_back(file.readAll().toStdString());
  }
  // Texts past the size the thread's kept reader takes (the larger seeds) have readers of their
  // own; a small one after them is the kept reader's again.
  texts.push_back(R"({"after":["the",{"larger":"texts"}]})");
  ASSERT_GT(texts.size(), 60u);
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 80));
    std::optional<Json> want;
    std::string wantError;
    try {
      want = Json::parse(text);
    } catch (const Json::exception& e) {
      wantError = e.what();
    }
    try {
      const Json got = vorlane::json::parse(text, "Rec");
      ASSERT_TRUE(want) << "nlohmann refuses it: " << wantError;
      expectSameTree(got, *want, "");
    } catch (const JsonReadError& e) {
      EXPECT_FALSE(want) << e.what();
      EXPECT_EQ(e.message(), wantError);
    }
  }
}
