// A bounded, seeded run of mutated add-on messages through the reader: each mutant is either
// rejected with the reader's own error or read as a value that writes back to itself.

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <random>
#include <string>
#include <vector>

#include "app/data_models/three_d_interface/inbound_handler.h"
#include "app/utils/json.h"

namespace vorlane {
namespace {

// Each entry must be valid JSON with an object at the root, because structural mutation parses it
// and needs at least one object to work on. The test takes them in turn, so each of the seven is
// mutated at least 571 times in 4000 rounds.
const std::vector<std::string> kValidMessages = {
    R"({"event":{"data":{"software_platform":{},"composable_uid":"sc-1","connection_id":"k-1","plugin_port":9123},)"
    R"("key":"connection_request"},"jdi_key":"ConnectionJdi"})",
    R"({"event":{"data":{"connection_id":"k-1"},"key":"heartbeat_request"},"jdi_key":"ConnectionJdi"})",
    R"({"event":{"data":{"composable_uid":"sc-1","composable_version_uid":"v-2","blend_file_path":"/s/a.blend"},)"
    R"("key":"take_feed_request"},"jdi_key":"TakeJdi"})",
    R"({"event":{"data":{"composable_uid":"sc-1","composable_version_uid":"v-2","blend_file_path":"/s/a.blend"},)"
    R"("key":"dummy_request"},"jdi_key":"TakeJdi"})",
    R"({"event":{"data":{"composable_uid":"sc-1","composable_version_uid":"v-2"},"key":"composable_info_request"},)"
    R"("jdi_key":"ComposableJdi"})",
    R"({"event":{"data":{"composable_uid":"sc-1","blend_file_path":"/s/a.blend"},"key":"composable_save_request"},)"
    R"("jdi_key":"ComposableJdi"})",
    R"({"jdi_key":"dummy"})",
};

// Values a mutation puts in place of a member: every JSON type, edge numbers and the texts of
// other families and keys.
const std::vector<std::string> kReplacements = {
    "null",
    "0",
    "-1",
    "1e300",
    "9123.9",
    "65535.5",
    "65536",
    "18446744073709551616",
    "true",
    "\"\"",
    "\"x\"",
    "[]",
    "{}",
    "[{}]",
    "\"ConnectionJdi\"",
    "\"TakeJdi\"",
    "\"ComposableJdi\"",
    "\"dummy\"",
    "\"connection_request\"",
    "\"dummy_request\"",
    "\"composable_info_request\"",
    "{\"key\":null}",
};

// Makes damaged copies of a message, either by editing bytes, which mostly tests the parser, or by
// editing members, which keeps the JSON valid and so gets further into the reader.
class Mutator {
 public:
  explicit Mutator(std::uint32_t seed) : random_(seed) {}

  std::string mutate(const std::string& text) {
    // Of six equal chances, one gives a single byte edit, one gives two and four give a structural
    // change.
    switch (pick(6)) {
      case 0:
        return bytes(text);
      case 1:
        return bytes(bytes(text));
      default:
        return structure(text);
    }
  }

 private:
  // Returns an index from 0 to n - 1. n must not be 0, as n - 1 would wrap to the largest value.
  // The standard does not fix how the distribution uses the generator, so one seed may give
  // different mutants with another standard library.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

  std::string bytes(std::string text) {
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    // Without it the last three bytes would be lost.
    static const std::string kChars("{}[]\":,.-+eE019azZ \\\x00\xff\xc3", 23);
    // Needed for the second of two edits: the first may have cut the text down to nothing, and
    // pick cannot choose from an empty range.
    if (text.empty()) return std::string(1, kChars[pick(kChars.size())]);
    const std::size_t at = pick(text.size());
    switch (pick(5)) {
      case 0:
        text[at] = kChars[pick(kChars.size())];
        break;
      case 1:
        text.erase(at, 1 + pick(8));
        break;
      case 2:
        text.insert(at, 1, kChars[pick(kChars.size())]);
        break;
      case 3:
        text.insert(at, text.substr(pick(text.size()), 1 + pick(16)));
        break;
      default:
        // Cuts the message short at a random byte, as a broken transfer would.
        text.resize(at);
        break;
    }
    return text;
  }

  // Replaces, drops, renames or adds one member somewhere in the message.
  std::string structure(const std::string& text) {
    Json message = Json::parse(text);
    // These point into message itself, so a change through one shows up in its dump. Only one
    // object is changed and the other pointers are not used afterwards, since changing an object
    // can invalidate pointers to what it holds.
    std::vector<Json*> objects;
    collect(message, objects);
    Json& object = *objects[pick(objects.size())];
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    const Json replacement = Json::parse(kReplacements[pick(kReplacements.size())]);
    // An empty object, such as software_platform, can only gain a member. Otherwise one time in
    // five a key like jdi_key is joined by a near twin, jdi_key_.
    if (keys.empty() || pick(5) == 0) {
      object[keys.empty() ? "key" : keys[pick(keys.size())] + "_"] = replacement;
      return message.dump();
    }
    const std::string key = keys[pick(keys.size())];
    switch (pick(3)) {
      case 0:
        object[key] = replacement;
        break;
      case 1:
        object.erase(key);
        break;
      default: {
        std::string renamed = key;
        // Flips the case of an ASCII letter, so jdi_key becomes Jdi_key, which tests that keys
        // match by exact case.
        renamed[0] = static_cast<char>(renamed[0] ^ 0x20);
        // Copied out first, because erasing the old key destroys the value.
        Json value = object[key];
        object.erase(key);
        object[renamed] = value;
      }
    }
    return message.dump();
  }

  static void collect(Json& value, std::vector<Json*>& out) {
    if (!value.is_object()) return;
    out.push_back(&value);
    // Goes down through object members only; objects inside arrays are not collected.
    for (auto& [key, member] : value.items()) collect(member, out);
  }

  std::mt19937 random_;
};

TEST(AddonMessageMutations, EveryMutantIsAnErrorOrAValueThatWritesBack) {
  // A fixed seed makes a failing run repeatable with the same build.
  Mutator mutator(20261216);
  bool sawValue = false;
  bool sawError = false;
  for (int round = 0; round < 4000; ++round) {
    const std::string& seed = kValidMessages[static_cast<std::size_t>(round) % kValidMessages.size()];
    const std::string body = mutator.mutate(seed);
    SCOPED_TRACE(body);
    try {
      const InboundHandler read = readInboundMessage(QByteArray::fromStdString(body));
      sawValue = true;
      const std::string written = read.toJson().dump();
      const InboundHandler back = readInboundMessage(QByteArray::fromStdString(written));
      // Compared with the value first read, not with the mutant's text, since reading drops extra
      // members and cuts a port such as 9123.9 to 9123.
      EXPECT_EQ(back, read);
      EXPECT_EQ(back.hash(), read.hash());
      EXPECT_EQ(back.toJson().dump(), written);
      EXPECT_EQ(read.toString().rfind("InboundHandler.", 0), 0u);
      if (const auto* connection = read.as<InboundHandlerConnection>()) {
        if (const auto* request = connection->event.as<InboundConnectionJdiConnectionRequest>()) {
          // The replacements 65535.5 and 65536 lie on either side of this limit: the first is cut
          // to 65535, the second must be rejected.
          EXPECT_GE(request->requestData.pluginPort, 1);
          EXPECT_LE(request->requestData.pluginPort, 65535);
        }
      }
    } catch (const InboundMessageError& e) {
      sawError = true;
      EXPECT_FALSE(e.message().empty());
      // A body that was JSON names where it went wrong, unless the body as a whole was wrong.
      if (!e.position() && !e.key().empty()) {
        EXPECT_NE(std::string(e.what()).find(e.key()), std::string::npos);
      }
    } catch (const std::exception& e) {
      // Reports a stray exception, such as one from the JSON library, and lets the remaining
      // rounds run.
      ADD_FAILURE() << "failure of another kind: " << e.what();
    }
  }
  // Guards against an empty success: if mutants were all rejected or all accepted, half of the
  // checks above would never have run.
  EXPECT_TRUE(sawValue);
  EXPECT_TRUE(sawError);
}

}  // namespace
}  // namespace vorlane
