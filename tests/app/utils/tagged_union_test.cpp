/*
 * Exercises a tagged union through alternatives that count their own live values. The fixture
 * zeroes the shared counter before a test and expects zero after it, so a value destroyed twice or
 * not at all fails the test even when the visible results are right. A second shared flag makes
 * copies of one alternative throw, which shows what an assignment leaves behind when it fails
 * halfway.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/utils/tagged_union.h"

namespace vorlane {
namespace {

// Counts the live values of every alternative, so a missed or doubled destruction shows.
int gLive = 0;

// Every constructor counts, the move constructor too, because a moved-from object still gets its
// destructor call. Assignments create no object and so leave the count alone.
struct Text {
  std::string s;
  explicit Text(std::string v = {}) : s(std::move(v)) { ++gLive; }
  Text(const Text& o) : s(o.s) { ++gLive; }
  Text(Text&& o) noexcept : s(std::move(o.s)) { ++gLive; }
  Text& operator=(const Text&) = default;
  Text& operator=(Text&&) noexcept = default;
  ~Text() { --gLive; }
  bool operator==(const Text& o) const { return s == o.s; }
};

// Copies fail while `gFailCopies` is set: a change of alternative must then leave the old value.
bool gFailCopies = false;

struct Numbers {
  std::vector<int> v;
  explicit Numbers(std::vector<int> n = {}) : v(std::move(n)) { ++gLive; }
  Numbers(const Numbers& o) : v(o.v) {
    // Throws before the count goes up: a constructor that throws gets no matching destructor call,
    // so counting first would leave gLive one too high.
    if (gFailCopies) throw std::runtime_error("copy refused");
    ++gLive;
  }
  Numbers(Numbers&& o) noexcept : v(std::move(o.v)) { ++gLive; }
  Numbers& operator=(const Numbers& o) {
    // Refuses before touching v, so a failed assignment leaves the old numbers in place.
    if (gFailCopies) throw std::runtime_error("copy refused");
    v = o.v;
    return *this;
  }
  Numbers& operator=(Numbers&&) noexcept = default;
  ~Numbers() { --gLive; }
  bool operator==(const Numbers& o) const { return v == o.v; }
};

struct Empty {
  bool operator==(const Empty&) const = default;
};

// The inherited constructors let a Value be made straight from one of its alternatives, as in
// Value v = Empty{}.
class Value : public TaggedUnion<Text, Numbers, Empty> {
 public:
  using TaggedUnion::TaggedUnion;
};

std::string describe(const Value& v) {
  // Takes one handler for each alternative, and all three return std::string so that the call has
  // a single result type.
  return v.match([](const Text& t) { return "text " + t.s; },
                 [](const Numbers& n) { return "numbers " + std::to_string(n.v.size()); },
                 [](const Empty&) { return std::string("empty"); });
}

class TaggedUnionTest : public testing::Test {
 protected:
  // The counter and the flag are globals that outlive a test, so a test that stopped early could
  // otherwise disturb the next one.
  void SetUp() override {
    gLive = 0;
    gFailCopies = false;
  }
  // Every value a test made is gone by its end.
  void TearDown() override { EXPECT_EQ(gLive, 0); }
};

TEST_F(TaggedUnionTest, CopiesMovesAndAssignmentsKeepOneValueOfTheRightAlternative) {
  const Value text = Text("a");
  const Value numbers = Numbers({1, 2, 3});
  const Value empty = Empty{};
  struct Case {
    const char* name;
    const Value* target;
    const Value* source;
  };
  const Case cases[] = {
      {"text over text", &text, &text},
      {"numbers over text", &text, &numbers},
      {"empty over text", &text, &empty},
      {"text over numbers", &numbers, &text},
      {"numbers over numbers", &numbers, &numbers},
      {"text over empty", &empty, &text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empty does not count itself, so the text and the numbers above make this 2.
    const int before = gLive;
    {
      Value copied = *c.target;
      copied = *c.source;
      EXPECT_EQ(copied, *c.source);
      EXPECT_EQ(copied.index(), c.source->index());
      EXPECT_EQ(describe(copied), describe(*c.source));

      Value moved = *c.target;
      // Moves from a copy, since the sources are const and serve several cases.
      Value from = *c.source;
      moved = std::move(from);
      EXPECT_EQ(moved, *c.source);

      Value built(std::move(moved));
      EXPECT_EQ(built, *c.source);
      const Value& same = built;
      built = same;  // a self-assignment keeps the value
      EXPECT_EQ(built, *c.source);
    }
    // The inner block has ended, so its copied, moved, from and built values must be gone,
    // moved-from ones included.
    EXPECT_EQ(gLive, before);
  }
}

TEST_F(TaggedUnionTest, EqualityComparesTheAlternativeThenItsValue) {
  EXPECT_EQ(Value(Text("a")), Value(Text("a")));
  EXPECT_NE(Value(Text("a")), Value(Text("b")));
  // An empty text and Empty hold equally little, yet differ because the alternatives differ.
  EXPECT_NE(Value(Text("")), Value(Empty{}));
  EXPECT_NE(Value(Numbers()), Value(Empty{}));
  EXPECT_EQ(Value(Empty{}), Value(Empty{}));
}

TEST_F(TaggedUnionTest, AFailedCopyIntoAnotherAlternativeLeavesTheOldValue) {
  Value target = Text("kept");
  // Made before the flag is set, so that the assignment below is what throws.
  const Value numbers = Numbers({7});
  gFailCopies = true;
  EXPECT_THROW(target = numbers, std::runtime_error);
  // A fatal check, because the next line dereferences the pointer that as returns.
  ASSERT_TRUE(target.is<Text>());
  EXPECT_EQ(target.as<Text>()->s, "kept");
  gFailCopies = false;
}

TEST_F(TaggedUnionTest, AccessAndDispatchFollowTheHeldAlternative) {
  const Value v = Numbers({4, 5});
  EXPECT_TRUE(v.is<Numbers>());
  EXPECT_FALSE(v.is<Text>());
  EXPECT_EQ(v.as<Text>(), nullptr);
  ASSERT_NE(v.as<Numbers>(), nullptr);
  EXPECT_EQ(v.as<Numbers>()->v, (std::vector<int>{4, 5}));
  EXPECT_EQ(v.matchOr([] { return -1; }, [](const Numbers& n) { return n.v[1]; }), 5);
  // Empty has no handler here, so the fallback supplies -1.
  EXPECT_EQ(Value(Empty{}).matchOr([] { return -1; }, [](const Numbers& n) { return n.v[1]; }), -1);

  // A reference result refers into the value held.
  const Value t = Text("inside");
  // Static, so the reference handed out by the second handler stays valid after that handler
  // returns.
  static const std::string none;
  // The spelled-out return types matter: a plain lambda would return a copy of the string, and the
  // address check below would fail.
  const std::string& ref = t.match([](const Text& x) -> const std::string& { return x.s; },
                                   [](const auto&) -> const std::string& { return none; });
  EXPECT_EQ(&ref, &t.as<Text>()->s);
}

TEST_F(TaggedUnionTest, StorageEmplaceReplacesTheValueAndDefaultBuildsTheFirstAlternative) {
  UnionStorage<Text, Numbers> s;
  EXPECT_EQ(s.index(), 0u);
  EXPECT_EQ(s.get<0>().s, "");
  // The arguments go to the constructor of the alternative, here the explicit one of Numbers.
  s.emplace<1>(std::vector<int>{9});
  EXPECT_EQ(s.index(), 1u);
  EXPECT_EQ(s.get<1>().v, (std::vector<int>{9}));
  EXPECT_EQ(s.getIf<Text>(), nullptr);
  s.emplace<0>("again");
  EXPECT_EQ(s.getIf<Text>()->s, "again");
  // Three values were built in turn, and each emplace had to destroy the one before it.
  EXPECT_EQ(gLive, 1);
}

TEST_F(TaggedUnionTest, ValuesInAGrowingListSurviveItsMoves) {
  std::vector<Value> list;
  for (int i = 0; i < 40; ++i) {
    if (i % 3 == 0) list.push_back(Text(std::to_string(i)));
    else if (i % 3 == 1) list.push_back(Numbers(std::vector<int>(static_cast<std::size_t>(i), i)));
    else list.push_back(Empty{});
  }
  // Leaves the elements made for 5 to 39. Since 5 % 3 is 2, the front is Empty, followed by the
  // text 6 and the numbers of 7.
  list.erase(list.begin(), list.begin() + 5);
  EXPECT_EQ(describe(list.front()), "empty");
  EXPECT_EQ(describe(list[1]), "text 6");
  EXPECT_EQ(describe(list[2]), "numbers 7");
  EXPECT_EQ(describe(list.back()), "text 39");
  list.clear();
}

}  // namespace
}  // namespace vorlane
