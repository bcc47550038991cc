// Writes cache records in a loop until it is killed: the child of the cache database's kill test.
// Each committed transaction also bumps the counter record (workspace 1) and then prints its
// number, so the parent knows what must have survived.
//
//   cache_kill_writer <folder> <seed>

#include <QCoreApplication>

#include <cstdio>
#include <random>
#include <string>

#include "app/storage/cache_database/local_cache_database.h"

using namespace vorlane;

namespace {

// The record's own JSON, with its length, so that a reader can tell a whole row from a torn one.
std::string killWriterData(std::int64_t id, const std::string& uid, std::size_t padding, char fill) {
  const std::string pad(padding, fill);
  return R"({"id":)" + std::to_string(id) + R"(,"uid":")" + uid + R"(","pad_length":)" + std::to_string(padding) +
         R"(,"pad":")" + pad + R"(","status":{"status_type":"DefaultTakeStatus"}})";
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: cache_kill_writer <folder> <seed>\n");
    return 2;
  }
  LocalCacheDatabase db(QString::fromLocal8Bit(argv[1]));
  std::mt19937_64 random(std::stoull(argv[2]));
  std::int64_t counter = 0;
  if (auto stored = db.workspaceWrappers().get(1)) counter = stored->ownerId;
  for (;;) {
    const std::int64_t id = 2 + static_cast<std::int64_t>(random() % 200);
    const std::size_t padding = random() % 30000;
    const char fill = static_cast<char>('a' + random() % 26);
    const std::string uid = "u" + std::to_string(id);
    const std::string data = killWriterData(id, uid, padding, fill);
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
