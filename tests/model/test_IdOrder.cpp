#include "IdOrder.h"
#include "Storages.h"

#include <gtest/gtest.h>
#include <random>
#include <set>

namespace {

std::vector<std::string> idsOf(const IdOrder& order) {
  std::vector<std::string> ids;
  for (const auto& [id, ref] : order) {
    EXPECT_EQ(ref->id(), id);
    ids.push_back(id);
  }
  return ids;
}

// Additions wait unsorted until the order is read; whatever mix of single
// additions, removals and removals of many comes between two reads, a read
// gives the ids a sorted set of them would.
TEST(IdOrder, ReadsAsASortedSetWhateverCameBetweenTheReads) {
  MaterialStorage materials;
  std::vector<std::string> pool;
  for (int i = 0; i < 400; ++i)
    pool.push_back(materials.create("m"));
  std::mt19937 random(11);
  IdOrder order;
  std::set<std::string> expected;
  for (int round = 0; round < 300; ++round) {
    const int steps = static_cast<int>(random() % 12);
    for (int step = 0; step < steps; ++step) {
      const std::string& id = pool[random() % pool.size()];
      switch (random() % 4) {
      case 0:
      case 1:
        if (expected.insert(id).second)
          order.add(materials.lookup(id));
        break;
      case 2:
        order.remove(id);
        expected.erase(id);
        break;
      default: {
        // Some present, some not, one named twice.
        std::vector<std::string_view> many;
        for (int k = 0; k < 6; ++k)
          many.push_back(pool[random() % pool.size()]);
        many.push_back(many.front());
        for (const std::string_view gone : many)
          expected.erase(std::string(gone));
        if (random() % 2 == 0) {
          order.removeAll(many);
          break;
        }
        // By the documents' addresses, as the library takes out what it holds.
        std::vector<const Document*> documents;
        for (const std::string_view gone : many)
          documents.push_back(materials.lookup(std::string(gone)).get());
        order.removeAll(documents);
      }
      }
    }
    ASSERT_EQ(order.size(), expected.size()) << "round " << round;
    ASSERT_EQ(idsOf(order), std::vector<std::string>(expected.begin(), expected.end()))
        << "round " << round;
  }
}

// A handle the order let go of is released: the document dies with its last handle.
TEST(IdOrder, RemovedDocumentsAreReleased) {
  MaterialStorage materials;
  const std::string a = materials.create("a"), b = materials.create("b");
  IdOrder order;
  order.add(materials.lookup(a));
  order.add(materials.lookup(b));
  const int held = materials.lookup(a)->refCount();
  order.removeAll({a, b});
  EXPECT_EQ(materials.lookup(a)->refCount(), held - 1);
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(order.begin(), order.end());
}

} // namespace
