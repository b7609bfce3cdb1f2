#include "Cp1251.h"
#include "DocRef.h"
#include "Material.h"
#include "ModelTestSupport.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A material that counts its destructions.
struct CountedMaterial : Material {
  explicit CountedMaterial(int& destroyed) : destroyed_(destroyed) {}
  ~CountedMaterial() override { ++destroyed_; }
  int& destroyed_;
};

} // namespace

// Enough ids to draw the random bytes afresh several times, all of the form
// and all different; a forked child draws its own, never its parent's next.
TEST(Document, NewIdsAreLowercaseVersion4Uuids) {
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = newDocumentId();
    EXPECT_TRUE(std::regex_match(id, uuid)) << id;
    EXPECT_TRUE(seen.insert(id).second) << id;
  }
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string id = newDocumentId();
    (void)!write(pipeEnds[1], id.data(), id.size());
    _exit(0);
  }
  close(pipeEnds[1]);
  char childId[36];
  std::size_t got = 0;
  for (ssize_t n; got < sizeof childId && (n = read(pipeEnds[0], childId + got, sizeof childId - got)) > 0;)
    got += static_cast<std::size_t>(n);
  close(pipeEnds[0]);
  waitpid(child, nullptr, 0);
  ASSERT_EQ(got, sizeof childId);
  EXPECT_NE(std::string(childId, got), newDocumentId());
}

TEST(Document, HandlesCountAndTheLastOneDestroys) {
  int destroyed = 0;
  auto* material = new CountedMaterial(destroyed);
  {
    DocRef first(material);
    DocRef second = first;
    EXPECT_EQ(material->refCount(), 2);
    first.assign(first); // assigning a handle to itself keeps the document
    second = second;
    EXPECT_EQ(material->refCount(), 2);
    first.reset();
    EXPECT_FALSE(first);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(material->refCount(), 1);
    DocRef moved = std::move(second);
    EXPECT_EQ(material->refCount(), 1);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(Document, AssigningReleasesTheOldDocument) {
  int destroyed = 0;
  DocRef a(new CountedMaterial(destroyed));
  DocRef b(new CountedMaterial(destroyed));
  a = b;
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(a->refCount(), 2);
}

TEST(Document, ObserversHearInRegistrationOrderAndDuplicatesTwice) {
  DocRef material(new Material);
  RecordingObserver first, second;
  std::vector<std::string> order;
  struct Tagger : DocumentObserver {
    Tagger(std::vector<std::string>& o, std::string t) : order(o), tag(std::move(t)) {}
    void nameChanged(const std::string&) override { order.push_back(tag); }
    void changed(const std::string&, std::uint32_t, std::int32_t) override {}
    std::vector<std::string>& order;
    std::string tag;
  } a(order, "a"), b(order, "b");
  material->addObserver(a);
  material->addObserver(b);
  material->addObserver(a);
  material->setName(material->name()); // the same name still announces
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "a"}));

  material->removeObserver(a);
  material->removeObserver(first); // not registered: ignored
  order.clear();
  material->setName("x");
  EXPECT_EQ(order, (std::vector<std::string>{"b"}));
}

TEST(Document, NameCannotHoldALineFeed) {
  DocRef material(new Material);
  material->setName("two\nlines");
  EXPECT_EQ(material->name(), "two lines");
}

TEST(Document, DefaultNamesAndKeywords) {
  Material material;
  EXPECT_EQ(material.name(), cp1251("Безымянный материал"));
  EXPECT_EQ(material.keyword(), "material");
  EXPECT_EQ(&material.keyword(), &Material().keyword()) << "always the same text object";
  EXPECT_EQ(material.useCount(), 0);
  EXPECT_EQ(material.openFrame(), nullptr);
}
