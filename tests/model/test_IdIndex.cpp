#include "ModelTestSupport.h"
#include "Storages.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace {

std::string record(const std::string& id) {
  std::string r = "material\n" + id + "\nm\n";
  for (int i = 0; i < SieveCount; ++i)
    r += "0.0000\n";
  return r + "0.0000\nregular\n0.0000\n0.0000\n0.0000\n";
}

// Lookups go through a flat table with linear probing; removing from it must
// never cut the probe of an id stored past the removed one.
TEST(IdIndex, EveryIdStaysFoundWhileOthersAreRemovedInAnyOrder) {
  TempFolder folder;
  const std::string path = folder.file(MaterialStorage::FileName);
  std::mt19937 random(7);
  // Many small libraries as full as the table gets, so runs are long and wrap around.
  for (int round = 0; round < 40; ++round) {
    std::vector<std::string> ids;
    std::string text;
    for (int i = 0; i < 32; ++i) {
      ids.push_back("id-" + std::to_string(round) + "-" + std::to_string(i));
      text += record(ids.back());
    }
    writeBytes(path, text);
    MaterialStorage materials;
    materials.load(path);
    std::shuffle(ids.begin(), ids.end(), random);
    for (std::size_t removed = 0; removed < ids.size(); ++removed) {
      materials.remove(ids[removed]);
      for (std::size_t k = 0; k < ids.size(); ++k)
        ASSERT_EQ(static_cast<bool>(materials.lookup(ids[k])), k > removed)
            << "round " << round << ", " << ids[k] << " after removing " << removed + 1;
    }
    // The emptied table takes new documents again.
    const std::string fresh = materials.create("x");
    EXPECT_EQ(materials.lookup(fresh)->id(), fresh);
    EXPECT_FALSE(materials.lookup(ids[0]));
  }
}

// A load resolves its references many at once; that must find what one lookup
// at a time finds, present or not, in batches of any length.
TEST(IdIndex, FindManyFindsWhatFindFinds) {
  TempFolder folder;
  const std::string path = folder.file(MaterialStorage::FileName);
  std::string text;
  std::vector<std::string> ids;
  for (int i = 0; i < 30; ++i) {
    ids.push_back("id-" + std::to_string(i));
    text += record(ids.back());
    ids.push_back("absent-" + std::to_string(i));
  }
  // Ids longer than a document keeps beside its counts are compared through their text.
  for (const std::string& id : {std::string(39, 'k'), std::string(40, 'l'), std::string(90, 'm')}) {
    ids.push_back(id);
    text += record(id);
    ids.push_back(id.substr(0, id.size() - 1) + "x");
  }
  ids.push_back(ids[0]); // the same id twice in one batch
  ids.push_back("");
  writeBytes(path, text);
  MaterialStorage materials;
  materials.load(path);
  for (const std::string& id : {std::string(39, 'k'), std::string(40, 'l'), std::string(90, 'm')}) {
    ASSERT_TRUE(materials.lookup(id)) << id.size();
    EXPECT_EQ(materials.lookup(id)->id(), id);
    EXPECT_FALSE(materials.lookup(id.substr(0, id.size() - 1) + "x")) << id.size();
  }
  std::vector<IdLookup> lookups;
  for (const std::string& id : ids)
    lookups.push_back({&materials.index(), id});
  // Batches of 16, up to three of them in flight: a part of one, one, two, three and more.
  for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{16}, std::size_t{17},
                            std::size_t{33}, std::size_t{48}, ids.size()}) {
    std::vector<Document*> found(count, reinterpret_cast<Document*>(1));
    IdIndex::findMany(lookups.data(), count, found.data());
    for (std::size_t i = 0; i < count; ++i)
      EXPECT_EQ(found[i], materials.lookup(ids[i]).get()) << ids[i] << " among " << count;
  }
  // Lookups in different indexes go in one batch too.
  NormStorage norms;
  const std::string normId = norms.create("n");
  const IdIndex empty;
  const IdLookup mixed[] = {{&materials.index(), ids[0]},
                            {&norms.index(), normId},
                            {&norms.index(), ids[0]},
                            {&empty, normId}};
  Document* found[4];
  IdIndex::findMany(mixed, 4, found);
  EXPECT_EQ(found[0], materials.lookup(ids[0]).get());
  EXPECT_EQ(found[1], norms.lookup(normId).get());
  EXPECT_EQ(found[2], nullptr);
  EXPECT_EQ(found[3], nullptr);
}

} // namespace
