// The field-list mechanism itself, on a record that holds every kind of member.

#include <gtest/gtest.h>

#include <unordered_set>

#include "app/data_models/common/value_record_impl.h"
#include "app/data_models/creators/workspace_status.h"
#include "app/data_models/render_token_transactions/token_type.h"
#include "tests/app/data_models/record_checks.h"

namespace vorlane {
namespace {

struct Inner {
  std::string label;
  static constexpr std::string_view kName = "Inner";
  VORLANE_VALUE_RECORD(Inner)
};

// An initializer does not make a key optional when reading. A missing inners fails although the
// member has one, while a missing weight gives 5 because its field is marked orDefault.
struct Sample {
  std::string text;
  std::int64_t count = 0;
  double ratio = 0;
  bool flag = false;
  Instant at{};
  Instant expiry{};
  std::optional<Json> extra{};
  std::optional<std::vector<std::string>> names{};
  std::vector<Inner> inners{};
  WorkspaceStatus status{};
  TokenType token{};
  std::int64_t weight = 5;
  std::optional<std::string> link{};

  static constexpr std::string_view kName = "Sample";
  VORLANE_VALUE_RECORD(Sample)
};

// The return type of fields() is deduced, so its body must stand before any code that uses it.
constexpr auto Inner::fields() { return std::tuple{record::field("label", &Inner::label)}; }
VORLANE_DEFINE_VALUE_RECORD(Inner)

constexpr auto Sample::fields() {
  using R = Sample;
  // The order here is the order of keys in the written JSON and of members in the printed text.
  // The third argument changes the name in the printed text only, so weight prints as heft but is
  // still read and written as weight. signedUrl cuts the printed link after its question mark,
  // while the JSON keeps the full link.
  return std::tuple{record::field("text", &R::text),
                    record::field("count", &R::count),
                    record::field("ratio", &R::ratio),
                    record::field("flag", &R::flag),
                    record::field("at", &R::at),
                    record::field<record::IsoInstant>("expiry", &R::expiry),
                    record::field("extra", &R::extra),
                    record::field("names", &R::names),
                    record::field("inners", &R::inners),
                    record::field("status", &R::status),
                    record::field("token", &R::token),
                    record::field("weight", &R::weight, "heft").orDefault(),
                    record::field("link", &R::link).signedUrl()};
}
VORLANE_DEFINE_VALUE_RECORD(Sample)

const char* kSample = R"({"text":"t","count":-3.9,"ratio":2,"flag":true,"at":"2024-01-01T00:00:00.5Z",
  "expiry":"2024-01-01T01:00:00.000001+01:00","extra":{"k":[1,2]},"names":[],"inners":[{"label":"a"}],
  "status":{"status_type":"Frozen"},"token":"FreeCreditsTokenType","link":"https://cdn.example/x?Signature=s"})";

}  // namespace

using testing_records::expectRoundTrip;
using testing_records::readFailure;

TEST(ValueRecord, ReadsEveryMemberKindAndWritesItBack) {
  const Sample s = Sample::fromJson(Json::parse(kSample));
  // Reals read into an integer member are cut toward zero, so -3.9 gives -3 and not -4.
  EXPECT_EQ(s.count, -3);
  EXPECT_EQ(s.ratio, 2.0);
  // The input says 01:00:00.000001 at offset +01:00, which is midnight UTC plus one microsecond.
  EXPECT_EQ(s.expiry, Instant::fromCivil(2024, 1, 1, 0, 0, 0, 1));
  EXPECT_EQ(s.weight, 5);  // absent: the member's default
  ASSERT_TRUE(s.names);
  EXPECT_TRUE(s.names->empty());
  EXPECT_EQ(s.toJson().dump(),
            R"({"text":"t","count":-3,"ratio":2.0,"flag":true,"at":"2024-01-01T00:00:00.500Z",)"
            R"("expiry":"2024-01-01T00:00:00.000001Z","extra":{"k":[1,2]},"names":[],"inners":[{"label":"a"}],)"
            R"("status":{"status_type":"Frozen"},"token":"FreeCreditsTokenType","weight":5,)"
            R"("link":"https://cdn.example/x?Signature=s"})");
  expectRoundTrip(s);
  // Frozen is not a known status, so it prints as unknown() although the JSON above returns its
  // own text.
  EXPECT_EQ(
      s.toString(),
      "Sample(text: t, count: -3, ratio: 2.0, flag: true, at: 2024-01-01 00:00:00.500Z, "
      "expiry: 2024-01-01 00:00:00.000001Z, extra: {\"k\":[1,2]}, names: [], inners: [Inner(label: a)], "
      "status: WorkspaceStatus.unknown(), token: TokenType.freeCredit(), heft: 5, link: https://cdn.example/x?…)");
}

TEST(ValueRecord, KeyOrderOfTheInputDoesNotMatterAndUnknownKeysAreIgnored) {
  const Json in = Json::parse(kSample);
  Json reversed = Json::object();
  // Json keeps keys in insertion order, so copying from the back gives a truly reversed object;
  // the output order comes from fields() and stays the same.
  for (auto it = in.rbegin(); it != in.rend(); ++it) reversed[it.key()] = it.value();
  reversed["surplus"] = Json::array({1});
  EXPECT_EQ(Sample::fromJson(reversed), Sample::fromJson(in));
  EXPECT_EQ(Sample::fromJson(reversed).toJson().dump(), Sample::fromJson(in).toJson().dump());
}

TEST(ValueRecord, EqualityAndHashAgree) {
  const Sample base = Sample::fromJson(Json::parse(kSample));
  const auto with = [&base](auto change) {
    Sample s = base;
    change(s);
    return s;
  };
  // Pairs that must be equal, and pairs that must not.
  Sample negZero = with([](Sample& s) { s.ratio = -0.0; });
  // The two zeros compare equal but differ in their bits, so the hash cannot be taken from the raw
  // bits of a double.
  Sample posZero = with([](Sample& s) { s.ratio = 0.0; });
  EXPECT_EQ(negZero, posZero);
  EXPECT_EQ(negZero.hash(), posZero.hash());
  // Only the number form changes here, 1 to 1.0. Json compares these as equal, so the hash must
  // not tell an integer from a real.
  Sample reordered = with([](Sample& s) { s.extra = Json::parse(R"({"k":[1.0,2]})"); });
  EXPECT_EQ(reordered, base);
  EXPECT_EQ(reordered.hash(), base.hash());
  // The text kept for an unknown status takes no part in equality, so it must not reach the hash.
  Sample otherText = with([](Sample& s) { s.status = s.status.withText("Thawed"); });
  EXPECT_EQ(otherText, base);
  EXPECT_EQ(otherText.hash(), base.hash());
  const Sample different[] = {
      with([](Sample& s) { s.names.reset(); }),  // absent is not empty
      with([](Sample& s) { s.extra = Json::parse(R"({"k":[2,1]})"); }),
      with([](Sample& s) { s.inners.push_back(Inner{"b"}); }),
      with([](Sample& s) { s.status = WorkspaceStatus::deleted(); }),
      with([](Sample& s) { s.token = TokenType::unknown(); }),
      with([](Sample& s) { s.expiry = s.expiry + Duration(1); }),
      with([](Sample& s) { s.link = "https://cdn.example/x?Signature=t"; }),
  };
  // The loop compares the variants with base only. The final size of 8, base plus seven variants,
  // shows that they also differ from one another.
  std::unordered_set<Sample> set{base};
  for (const auto& d : different) {
    EXPECT_NE(d, base) << d.toString();
    set.insert(d);
  }
  EXPECT_EQ(set.size(), 1 + std::size(different));
}

TEST(ValueRecord, FailuresNameTheRecordTheKeyPathAndTheProblem) {
  struct Case {
    const char* key;
    Json value;
    const char* failure;
  };
  // A failure text is the outer record's name, the path to the value, and the problem. A list
  // index goes in brackets and a nested key after a dot, so an empty object as the first of inners
  // gives inners[0].label. The count 1e19 fails because a signed 64-bit integer ends near 9.22e18.
  const Case cases[] = {
      {"text", nullptr, "Sample text: required value is null"},
      {"flag", "true", "Sample flag: expected boolean, got string"},
      {"ratio", "2", "Sample ratio: expected number, got string"},
      {"count", Json::parse("1e19"), "Sample count: integer beyond 64 bits: 1e+19"},
      {"at", "2024-01-01", "Sample at: Invalid date format 2024-01-01"},
      {"expiry", "2024-01-01T01:00:00+1", "Sample expiry: Invalid date format 2024-01-01T01:00:00+1"},
      {"extra", Json::array(), "Sample extra: expected object, got array"},
      {"names", Json::array({"a", 1}), "Sample names[1]: expected string, got integer"},
      {"inners", Json::array({Json::object()}), "Sample inners[0].label: missing required value"},
      {"inners", Json::array({nullptr}), "Sample inners[0]: list element is null"},
      {"status", Json{{"status_type", 1}}, "Sample status.status_type: expected string, got integer"},
      {"token", Json::object(), "Sample token: expected string, got object"},
      {"weight", "heavy", "Sample weight: expected integer, got string"},
  };
  // A case changes one key of a fresh valid sample, so earlier cases cannot affect the failure
  // that is read.
  for (const auto& c : cases) {
    Json j = Json::parse(kSample);
    j[c.key] = c.value;
    EXPECT_EQ(readFailure<Sample>(j), c.failure) << c.key;
  }
  Json missing = Json::parse(kSample);
  missing.erase("inners");
  EXPECT_EQ(readFailure<Sample>(missing), "Sample inners: missing required value");
  // The path is empty when the root itself is wrong, which leaves the space before the colon.
  EXPECT_EQ(readFailure<Sample>(Json("text")), "Sample : expected an object, got string");
}

}  // namespace vorlane
