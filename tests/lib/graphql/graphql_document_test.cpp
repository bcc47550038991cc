/*
 * Exercises the GraphQL parser, printer and transform on short texts. Most tests parse a text into
 * a document and then look at its nodes, compare it with another document, or print it and compare
 * the result. Two shared samples, one of type definitions and one of operations, go through the
 * full round trip of parse, print and parse again. The tests on malformed and deeply nested text
 * instead expect a ParseError and check its position or detail.
 */
#include <gtest/gtest.h>

#include <functional>

#include "lib/graphql/parser.h"
#include "lib/graphql/printer.h"
#include "lib/graphql/transform.h"

namespace vorlane::graphql {
namespace {

// The test on type system definitions relies on the fields, members and values declared here, down
// to their order, so a change to this text must be carried over there.
const char* kSchema = R"(
"Root of reads"
schema { query: Query mutation: Mutation }
scalar AWSDateTime
"""
  A slot to upload into.
    Indented line.
"""
type UploadSlot implements Node & Timestamped @key(fields: "uid") {
  uid: ID!
  status: UploadSlotStatus
  sizes(first: Int = 10, after: String): [Int!]!
}
interface Node { uid: ID! }
union UploadSlotStatus = | UnconsumedUploadSlotStatus | ConsumedUploadSlotStatus
enum FeedScope { public owned all }
input FilterBlockInput {
  uid: String
  block_type: FilterBlockType!
  children: [FilterBlockInput!]
  weights: [Float] = [1.5, -2e3, null]
}
directive @key(fields: String!) repeatable on OBJECT | INTERFACE
extend type Query { me: Creator }
)";

// In a raw string the backslashes reach the GraphQL parser untouched, so the escapes in the tags
// are decoded by it and not by C++.
const char* kOperations = R"(
# comment
mutation CreateUploadSlot($upload_slot_in: UploadSlotIn!, $n: Int = 3) @live {
  createUploadSlot(upload_slot_in: $upload_slot_in, tags: ["a", "b\n\"c\""], o: {x: 1, y: ENUM_V}) {
    ...UploadSlot
    alias: uid @include(if: true)
    status { __typename ... on ConsumedUploadSlotStatus { consumed_at } ... @skip(if: false) { x } }
  }
}
fragment UploadSlot on UploadSlot { uid, upload_expires_at }
{ shorthand }
)";

// Equal documents must also have equal hashes. Printing the reparsed document must give the same
// text again, so the printer's output is a fixed point.
TEST(GraphqlDocument, PrintedTextParsesBackToAnEqualDocumentWithTheSameHash) {
  for (const char* src : {kSchema, kOperations}) {
    Document doc = parse(src);
    std::string printed = print(doc);
    Document again = parse(printed);
    EXPECT_EQ(doc, again) << printed;
    EXPECT_EQ(structuralHash(doc), structuralHash(again));
    EXPECT_EQ(print(again), printed);
  }
}

// The source is packed tight with uneven spaces, so the layout below comes from the printer alone:
// two spaces a level, a blank line between definitions and no line break at the end.
TEST(GraphqlDocument, PrintsCanonicalText) {
  Document doc = parse("query  Q($a:[Int!]!){f(a:$a){...F ... on T{x}}} fragment F on T{y}");
  EXPECT_EQ(print(doc),
            "query Q($a: [Int!]!) {\n"
            "  f(a: $a) {\n"
            "    ...F\n"
            "    ... on T {\n"
            "      x\n"
            "    }\n"
            "  }\n"
            "}\n"
            "\n"
            "fragment F on T {\n"
            "  y\n"
            "}");
}

TEST(GraphqlDocument, ReadsTypeSystemDefinitionsInDeclaredOrder) {
  Document doc = parse(kSchema);
  const TypeDefinition* input = doc.type("FilterBlockInput");
  ASSERT_NE(input, nullptr);
  ASSERT_EQ(input->inputFields.size(), 4u);
  EXPECT_EQ(input->inputFields[1].name, "block_type");
  EXPECT_TRUE(input->inputFields[1].type.isNonNull());
  EXPECT_EQ(print(input->inputFields[2].type), "[FilterBlockInput!]");
  // Numbers keep the spelling of the source: -2e3 is not rewritten as -2000.
  EXPECT_EQ(print(input->inputFields[3].defaultValue), "[1.5, -2e3, null]");
  const TypeDefinition* slot = doc.type("UploadSlot");
  ASSERT_NE(slot, nullptr);
  // The block string loses its blank first and last lines and the indent its lines share. That
  // indent is two spaces, so the second line, written with four, keeps two.
  EXPECT_EQ(slot->description, "A slot to upload into.\n  Indented line.");
  EXPECT_EQ(slot->interfaces, (std::vector<std::string>{"Node", "Timestamped"}));
  EXPECT_EQ(doc.type("UploadSlotStatus")->members.size(), 2u);
  const TypeDefinition* scope = doc.type("FeedScope");
  ASSERT_EQ(scope->values.size(), 3u);
  EXPECT_EQ(scope->values[0].name, "public");
  // The schema text only extends Query, so a lookup by name must find nothing.
  EXPECT_EQ(doc.type("Query"), nullptr) << "an extension is not the type itself";
}

TEST(GraphqlDocument, DecodesStringEscapes) {
  Document doc = parse(R"({ f(s: "a\u00e9\uD83D\uDE00\t\"", b: """x \""" y""") })");
  const auto& field = std::get<Field>(std::get<OperationDefinition>(doc.definitions[0].node).selections[0].node);
  EXPECT_EQ(field.arguments[0].value.text, "a\xC3\xA9\xF0\x9F\x98\x80\t\"");
  // In a block string the only escape is a backslash before three quotes, which stands for the
  // quotes themselves.
  EXPECT_EQ(field.arguments[1].value.text, "x \"\"\" y");
  EXPECT_EQ(parse(print(doc)), doc);
}

// Layout, commas and comments do not count, but the order of selections, the operation's name and
// the form of a number do: 1 and 1.0 differ.
TEST(GraphqlDocument, StructureDecidesEquality) {
  EXPECT_EQ(parse("query A { a b }"), parse("query A {\n  a,\n  b # c\n}"));
  EXPECT_NE(parse("query A { a b }"), parse("query A { b a }"));
  EXPECT_NE(parse("query A { a }"), parse("query B { a }"));
  EXPECT_NE(parse("query A { a(x: 1) }"), parse("query A { a(x: 1.0) }"));
}

// Lines and columns count from 1. Text that ends too soon is reported just past its end: "query {"
// has 7 characters, so column 8. An open string is reported at its opening quote, and 012 at the
// digit after the zero, column 9.
TEST(GraphqlDocument, RejectsMalformedTextWithPosition) {
  struct Case {
    const char* src;
    int line;
    int column;
  };
  for (const Case& c :
       {Case{"query {", 1, 8}, Case{"query Q {\n  a(x: )\n}", 2, 8}, Case{"{ a }\n  }", 2, 3},
        Case{"{ f(s: \"open) }", 1, 8}, Case{"{ f(n: 012) }", 1, 9}, Case{"{ }", 1, 3},
        Case{"type T { a: [Int }", 1, 18}, Case{"{ a ? }", 1, 5}, Case{"fragment on on T { a }", 1, 10}}) {
    try {
      parse(c.src);
      ADD_FAILURE() << "accepted: " << c.src;
    } catch (const ParseError& e) {
      EXPECT_EQ(e.line(), c.line) << c.src << ": " << e.what();
      EXPECT_EQ(e.column(), c.column) << c.src << ": " << e.what();
    }
  }
}

// The selection set around an argument is a level of its own, so the list and object shapes add
// only n - 1 levels inside it. The type shape stands outside any selection set and uses all n
// brackets.
TEST(GraphqlDocument, NestingIsBoundedAcrossSelectionsValuesAndTypes) {
  auto repeat = [](const std::string& part, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += part;
    return out;
  };
  // Each builds a document nested `n` levels deep.
  const std::vector<std::pair<const char*, std::function<std::string(int)>>> shapes = {
      {"selections", [&](int n) { return repeat("{ a ", n - 1) + "{ a" + repeat(" }", n); }},
      {"lists", [&](int n) { return "{ f(x: " + repeat("[", n - 1) + repeat("]", n - 1) + ") }"; }},
      {"objects", [&](int n) { return "{ f(x: " + repeat("{a: ", n - 1) + "1" + repeat("}", n - 1) + ") }"; }},
      {"types", [&](int n) { return "query Q($v: " + repeat("[", n) + "Int" + repeat("]", n) + ") { a }"; }},
  };
  for (const auto& [what, document] : shapes) {
    EXPECT_NO_THROW(parse(document(kMaxNesting))) << what;
    // One level past the limit pins the exact boundary; 20,000 levels must end in the same error
    // and not in an exhausted stack.
    for (int depth : {kMaxNesting + 1, 20'000}) {
      try {
        parse(document(depth));
        ADD_FAILURE() << what << " accepted at " << depth;
      } catch (const ParseError& e) {
        EXPECT_EQ(e.detail(), "nested deeper than " + std::to_string(kMaxNesting) + " levels") << what;
      }
    }
  }
}

TEST(GraphqlDocument, RecordsWhereOperationsAndSelectionsStart) {
  const Document doc = parse("query Q {\n  a\n  ... on T { b }\n  ...F\n}");
  const auto& op = std::get<OperationDefinition>(doc.definitions[0].node);
  EXPECT_EQ(op.location.line, 1);
  EXPECT_EQ(op.location.column, 1);
  // A fragment's start is its first dot, not the name or type after it, so both fragments begin in
  // column 3 like the field.
  const std::vector<std::pair<int, int>> starts = {{2, 3}, {3, 3}, {4, 3}};
  for (size_t i = 0; i < starts.size(); ++i) {
    const SourceLocation at = std::visit([](const auto& node) { return node.location; }, op.selections[i].node);
    EXPECT_EQ(std::make_pair(at.line, at.column), starts[i]) << i;
  }
}

// The operation's root, a fragment's body and each field's own selections gain the name: `b { c }`
// becomes `b { __typename c }`, while `y { __typename }` is left as it is. The expected text is
// parsed and printed too, so only the selections matter and not how it is laid out here.
TEST(GraphqlDocument, AddsTypenameFirstWhereverItIsMissing) {
  Document doc = parse(
      "query Q { a { b { c } ... on T { d { e } } } }\n"
      "fragment F on T { x { y __typename } }\n"
      "mutation M { __typename m { ...F } }");
  // Inline fragments keep their own selections; an existing __typename stays where it is.
  EXPECT_EQ(print(addTypename(doc)),
            print(parse("query Q { __typename a { __typename b { __typename c } ... on T { d { __typename e } } } }\n"
                        "fragment F on T { __typename x { y __typename } }\n"
                        "mutation M { __typename m { __typename ...F } }")));
}

}  // namespace
}  // namespace vorlane::graphql
