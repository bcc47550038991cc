// Writes cache records in a loop until it is killed: the child of the cache database's kill test.
// Each committed transaction also bumps the counter record (workspace 1) and then prints its
// number, so the parent knows what must have survived.
//
// With "burst", it writes as live updates do: each turn of the loop puts a random run of the next
// updates of one sequence, update n going to take kBurstFirstTake + n % kBurstTakes with "seq" n,
// committed with its burst. At the start of each turn with nothing uncommitted it prints the last
// n written. It goes on from the sequence the file holds.
//
//   cache_kill_writer <folder> <seed> [burst]

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "app/storage/cache_database/local_cache_database.h"
#include "app/utils/json.h"

using namespace vorlane;

namespace kill_writer {
namespace {

// The record's own JSON, with its length, so that a reader can tell a whole row from a torn one.
std::string dataOf(std::int64_t id, const std::string& uid, std::size_t padding, char fill) {
  const std::string pad(padding, fill);
  return R"({"id":)" + std::to_string(id) + R"(,"uid":")" + uid + R"(","pad_length":)" + std::to_string(padding) +
         R"(,"pad":")" + pad + R"(","status":{"status_type":"DefaultTakeStatus"}})";
}

constexpr std::int64_t kBurstFirstTake = 1000;
constexpr std::int64_t kBurstTakes = 40;

std::string burstData(std::int64_t id, std::int64_t seq, std::size_t padding) {
  return R"({"id":)" + std::to_string(id) + R"(,"uid":"t)" + std::to_string(id) + R"(","seq":)" + std::to_string(seq) +
         R"(,"pad_length":)" + std::to_string(padding) + R"(,"pad":")" + std::string(padding, 'b') +
         R"(","status":{"status_type":"DefaultTakeStatus"}})";
}

struct BurstWriter {
  LocalCacheDatabase& db;
  std::mt19937_64 random;
  std::int64_t next = 0;

  void turn() {
    if (db.burstWrites() == 0 && next > 0) {
      std::printf("%lld\n", static_cast<long long>(next - 1));
      std::fflush(stdout);
    }
    // Runs past the burst cap now and then, so that some bursts commit midway.
    const std::int64_t run = 1 + static_cast<std::int64_t>(random() % (LocalCacheDatabase::kMaxBurstWrites * 2));
    for (std::int64_t i = 0; i < run; ++i, ++next) {
      TakeWrapper w;
      w.id = kBurstFirstTake + next % kBurstTakes;
      w.uid = "t" + std::to_string(w.id);
      w.composableId = 7;
      w.data = burstData(w.id, next, random() % 3000);
      db.writeTxn([&] { db.takeWrappers().put(w); }, LocalCacheDatabase::Commit::endOfTurn);
    }
    QTimer::singleShot(0, [this] { turn(); });
  }
};

int runBursts(QCoreApplication& app, LocalCacheDatabase& db, std::uint64_t seed) {
  BurstWriter writer{db, std::mt19937_64(seed)};
  for (std::int64_t id = kBurstFirstTake; id < kBurstFirstTake + kBurstTakes; ++id) {
    if (auto stored = db.takeWrappers().get(id)) {
      writer.next = std::max(writer.next, Json::parse(stored->data).at("seq").get<std::int64_t>() + 1);
    }
  }
  writer.turn();
  return app.exec();
}

}  // namespace
}  // namespace kill_writer

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "burst")) {
    std::fprintf(stderr, "usage: cache_kill_writer <folder> <seed> [burst]\n");
    return 2;
  }
  LocalCacheDatabase db(QString::fromLocal8Bit(argv[1]));
  if (argc == 4) return kill_writer::runBursts(app, db, std::stoull(argv[2]));
  std::mt19937_64 random(std::stoull(argv[2]));
  std::int64_t counter = 0;
  if (auto stored = db.workspaceWrappers().get(1)) counter = stored->ownerId;
  for (;;) {
    const std::int64_t id = 2 + static_cast<std::int64_t>(random() % 200);
    const std::size_t padding = random() % 30000;
    const char fill = static_cast<char>('a' + random() % 26);
    const std::string uid = "u" + std::to_string(id);
    const std::string data = kill_writer::dataOf(id, uid, padding, fill);
    const int kind = static_cast<int>(random() % 5);
    ++counter;
    db.writeTxn([&] {
      if (kind == 0) {
        db.composableWrappers().deleteById(id);
        db.takeWrappers().deleteById(id);
      } else if (kind == 1) {
        ComposableWrapper w;
        w.id = id;
        w.uid = uid;
        w.name = std::string(padding % 500, fill);
        w.data = data;
        db.composableWrappers().put(w);
      } else if (kind == 2) {
        TakeWrapper w;
        w.id = id;
        w.uid = uid;
        w.composableId = id % 7;
        w.data = data;
        db.takeWrappers().put(w);
      } else {
        ComposableVersionWrapper w;
        w.id = id;
        w.uid = uid;
        w.contentVersion = counter;
        w.data = data;
        db.composableVersionWrappers().put(w);
      }
      WorkspaceWrapper c;
      c.id = 1;
      c.uid = "counter";
      c.ownerId = counter;
      c.data = R"({"id":1,"uid":"counter","pad_length":0,"pad":""})";
      db.workspaceWrappers().put(c);
    });
    std::printf("%lld\n", static_cast<long long>(counter));
    std::fflush(stdout);
  }
}
