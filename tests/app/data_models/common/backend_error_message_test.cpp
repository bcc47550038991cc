// The backend's error record and the user texts chosen from REST bodies and GraphQL errors.
#include <gtest/gtest.h>

#include "app/data_models/common/backend_error_message.h"

namespace vorlane {
namespace {

using Errors = std::optional<std::vector<std::string>>;

// Reading from text reports failure as an empty result, whether the text is not JSON, is not an
// object or has a field of the wrong type. Reading from a JSON value throws instead, as the end of
// the test shows.
TEST(BackendErrorMessageTest, ReadsMessageAndCodeAndWritesThemBack) {
  struct Case {
    const char* json;
    std::optional<BackendErrorMessage> expected;
  };
  // The message is required and must be text. The code may be missing or null and is then 1, but a
  // code given as a string spoils the whole record. Fractions are cut toward zero: 43935.9 gives
  // 43935, and -7.9 gives -7, where rounding down would give -8.
  const std::vector<Case> cases = {
      {R"({"message": "m", "code": 42})", BackendErrorMessage{"m", 42}},
      {R"({"message": "m"})", BackendErrorMessage{"m", 1}},
      {R"({"message": "m", "code": null})", BackendErrorMessage{"m", 1}},
      {R"({"message": "m", "code": 43935.9})", BackendErrorMessage{"m", 43935}},
      {R"({"message": "m", "code": -7.9})", BackendErrorMessage{"m", -7}},
      {R"({"message": "m", "code": "42"})", std::nullopt},
      {R"({"message": 5, "code": 42})", std::nullopt},
      {R"({"message": null})", std::nullopt},
      {R"({"detail": "Not Found"})", std::nullopt},
      {R"(["message"])", std::nullopt},
      {R"("text")", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(BackendErrorMessage::fromJsonText(c.json), c.expected);
  }
  const BackendErrorMessage record{"Workspace not found", 40403};
  // The dump is compared as text, so the order of the keys, message before code, is checked as
  // well.
  EXPECT_EQ(record.toJson().dump(), R"({"message":"Workspace not found","code":40403})");
  EXPECT_EQ(BackendErrorMessage::fromJson(record.toJson()), record);
  EXPECT_EQ(record.toString(), "BackendErrorMessage(message: Workspace not found, code: 40403)");
  EXPECT_THROW(BackendErrorMessage::fromJson(Json{{"code", 1}}), JsonReadError);
  // Two records built separately from equal fields must hash alike, as an unordered container
  // requires.
  EXPECT_EQ(std::hash<BackendErrorMessage>()(record),
            std::hash<BackendErrorMessage>()(BackendErrorMessage{"Workspace not found", 40403}));
}

TEST(BackendErrorMessageTest, CodesWithTheirOwnTexts) {
  struct Case {
    std::int64_t code;
    const char* text;
  };
  // The first three codes replace the message with a fixed text, so "the message" disappears.
  // Other codes show the message with the code in brackets, and that includes 1, the value a
  // record gets when it has no code.
  for (const Case& c : std::vector<Case>{
           {30005, "Take already created. Refresh the page to get the latest status."},
           {43935, "A time out occured."},
           {130000, "You are already a member of this workspace."},
           {1, "the message (1)"},
           {40403, "the message (40403)"},
       }) {
    EXPECT_EQ(getBackendErrorMessage(BackendErrorMessage{"the message", c.code}), c.text) << c.code;
  }
}

TEST(BackendErrorMessageTest, RestBodyTexts) {
  struct Case {
    const char* what;
    // Empty means there was no body at all. A body that was not decoded arrives as a JSON string,
    // which may itself contain JSON text.
    std::optional<Json> data;
    std::string expected;
  };
  // A body is first tried as a record, directly or parsed from its text. A message that is itself
  // a record is opened again, and the innermost one decides: 52001 around 40210 shows "Your card
  // was declined (40210)", and 9 around 8 around 30005 gives the fixed text. A message that merely
  // looks like JSON is kept as it stands, with the outer code. The search for known server phrases
  // applies to plain text, so a list containing "Internal Server Error" still gives the fallback.
  const std::vector<Case> cases = {
      {"record with a fixed code", Json{{"message", "whatever"}, {"code", 30005}},
       "Take already created. Refresh the page to get the latest status."},
      {"the same record as JSON text", Json(R"({"message": "whatever", "code": 30005})"),
       "Take already created. Refresh the page to get the latest status."},
      {"no code", Json{{"message", "Creator not found"}}, "Creator not found (1)"},
      {"a real code", Json{{"message", "slow"}, {"code", 43935.9}}, "A time out occured."},
      {"detail and no message", Json{{"detail", "Not Found"}}, "FALLBACK"},
      {"detail and no message, as text", Json(R"({"detail": "Not Found"})"), "FALLBACK"},
      {"plain text with Internal Server Error", Json("<h1>Internal Server Error</h1>"),
       "An internal server error occured."},
      {"plain text with detail: Not Found", Json("detail: Not Found"), "A server error occured."},
      {"other plain text", Json("Bad Gateway"), "FALLBACK"},
      {"a JSON list", Json::array({"Internal Server Error"}), "FALLBACK"},
      {"a number", Json(500), "FALLBACK"},
      {"no body", std::nullopt, "FALLBACK"},
      // A service passing another's failure on: the words of the record inside, never its JSON.
      {"a message that is a record's JSON",
       Json{{"message", R"({"message":"Your card was declined","code":40210})"}, {"code", 52001}},
       "Your card was declined (40210)"},
      {"the same, as JSON text",
       Json(Json{{"message", R"({"message":"Your card was declined","code":40210})"}, {"code", 52001}}.dump()),
       "Your card was declined (40210)"},
      {"a record inside a record inside a record",
       Json{{"message", Json{{"message", R"({"message":"deep","code":30005})"}, {"code", 8}}.dump()}, {"code", 9}},
       "Take already created. Refresh the page to get the latest status."},
      // Any other message is the service's own words, JSON-like or not, and is shown as it is.
      {"a message that is a plain record's JSON", Json{{"message", R"({"a":1})"}, {"code", 9}}, R"({"a":1} (9))"},
      {"the same, as JSON text", Json(R"({"message":"{\"a\":1}","code":9})"), R"({"a":1} (9))"},
      {"a message that is other JSON", Json{{"message", R"({"error":{"type":"card_error"}})"}, {"code", 52001}},
       R"({"error":{"type":"card_error"}} (52001))"},
      {"a record's JSON with text after it",
       Json{{"message", R"({"message":"inner","code":2} was refused)"}, {"code", 9}},
       R"({"message":"inner","code":2} was refused (9))"},
      {"a record whose message is not text", Json{{"message", R"({"message":3,"code":2})"}, {"code", 9}},
       R"({"message":3,"code":2} (9))"},
      {"a message that is a JSON list", Json{{"message", R"(["declined"])"}, {"code", 52001}},
       R"(["declined"] (52001))"},
      {"a message that is a number", Json{{"message", "404"}, {"code", 3}}, "404 (3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fallback is a word that no case contains, so a match proves that the caller's own text
    // was used.
    EXPECT_EQ(getErrorMessage2(c.data, "FALLBACK"), c.expected);
  }
  // With no fallback given, a built-in text takes its place.
  EXPECT_EQ(getErrorMessage2(std::nullopt), "An unknown error occured.");
}

TEST(BackendErrorMessageTest, GraphqlResponseTexts) {
  // Used both as an error in its own right and, further down, as the message inside another
  // record.
  const std::string member = R"({"message": "member", "code": 130000})";
  struct Case {
    const char* what;
    // No list and an empty list are different cases: the first gives the text about a failed
    // connection, the second the fallback.
    Errors errors;
    std::string expected;
    std::optional<BackendErrorMessage> record;
  };
  // The list is searched for a record before it is searched for the phrase "Internal Server
  // Error", so a record wins even when it stands after that phrase. Entries that do not parse, or
  // whose message is missing or not text, are passed over. Of two valid records the earlier one
  // counts: code 130000 is chosen and code 5 is ignored.
  const std::vector<Case> cases = {
      {"no error list", std::nullopt, "Failed to connect to Vorlane.", std::nullopt},
      {"an empty list", Errors(std::vector<std::string>{}), "FALLBACK", std::nullopt},
      {"the first parsable record wins, wherever it stands",
       Errors({"plain text", member, R"({"message": "later", "code": 5})"}),
       "You are already a member of this workspace.", BackendErrorMessage{"member", 130000}},
      {"a record without a text message does not qualify", Errors({R"({"message": 3})", R"({"code": 3})"}), "FALLBACK",
       std::nullopt},
      {"Internal Server Error in any message", Errors({"oops", "500 Internal Server Error"}),
       "An internal server error occured.", std::nullopt},
      {"a record wins over Internal Server Error", Errors({"Internal Server Error", member}),
       "You are already a member of this workspace.", BackendErrorMessage{"member", 130000}},
      {"a record whose message is a record's JSON", Errors({Json{{"message", member}, {"code", 1}}.dump()}),
       "You are already a member of this workspace.", BackendErrorMessage{member, 1}},
      {"a record whose message is other JSON", Errors({Json{{"message", R"({"error":"x"})"}, {"code", 1}}.dump()}),
       R"({"error":"x"} (1))", BackendErrorMessage{R"({"error":"x"})", 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(getErrorMessage(c.errors, "FALLBACK"), c.expected);
    // The record comes back as it was sent, without opening a nested message. For a record wrapped
    // in code 1 the text shown is that of the inner 130000, while the record returned still has
    // code 1 and the inner JSON as its message.
    EXPECT_EQ(getBackendError(c.errors), c.record);
  }
  // A type local to this test, which shows that both functions accept any response with a
  // `graphqlErrors` member of this type and are not tied to one response class.
  struct Response {
    Errors graphqlErrors;
  };
  // An empty list with no fallback given ends in the same built-in text as a REST body that is
  // missing.
  EXPECT_EQ(getErrorMessage(Response{Errors(std::vector<std::string>{})}), "An unknown error occured.");
  EXPECT_EQ(getBackendError(Response{std::nullopt}), std::nullopt);
}

}  // namespace
}  // namespace vorlane
