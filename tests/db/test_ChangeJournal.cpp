// The journal of edits not yet sent: kept in order with their bytes, a tail
// cut by a crash mid-append left out, emptied once sent.
#include "ChangeJournal.h"
#include "ModelTestSupport.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using Entry = ChangeJournal::Entry;

bool same(const Entry& a, const Entry& b) {
  return a.op == b.op && a.change.kind == b.change.kind && a.change.id == b.change.id &&
         a.change.name == b.change.name && a.change.record == b.change.record &&
         a.change.revision == b.change.revision;
}

TEST(ChangeJournal, KeepsEntriesInOrderAndLeavesOutACutTail) {
  TempFolder folder;
  ChangeJournal journal(folder.file("journal"));
  EXPECT_TRUE(journal.read().empty());
  const std::vector<Entry> entries = {
      {Entry::Op::Update,
       {LibraryKind::Receipts, "id-1", "\xd0\xe5\xf6\xe5\xef\xf2", "R\nid-1\nname\n1 2\n\n", 7}},
      {Entry::Op::Remove, {LibraryKind::Materials, "id-2", "", "", 3}},
      {Entry::Op::Update, {LibraryKind::Norms, "id-3", "new 5 6\n", std::string("a\0b", 3), 0}},
  };
  for (const Entry& entry : entries)
    journal.append(entry);
  std::vector<Entry> read = journal.read();
  ASSERT_EQ(read.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    EXPECT_TRUE(same(read[i], entries[i])) << i;

  // A crash in the middle of the next append leaves its start behind.
  std::ofstream(folder.file("journal"), std::ios::app | std::ios::binary) << "0 2 9 4 4 100\nid-9";
  EXPECT_EQ(journal.read().size(), entries.size());

  journal.clear();
  EXPECT_TRUE(journal.read().empty());
}

TEST(ChangeJournal, ARewriteCutByACrashLeavesTheOldJournal) {
  TempFolder folder;
  ChangeJournal journal(folder.file("journal"));
  const Entry first{Entry::Op::Update, {LibraryKind::Materials, "id-1", "a", "M\nid-1\na\n", 2}};
  const Entry second{Entry::Op::Remove, {LibraryKind::Receipts, "id-2", "", "", 5}};
  journal.rewrite({first});

  // Killed while the new journal was being written beside it.
  std::ofstream(journal.tempPath(), std::ios::binary) << "korvell-journal 1\n0 0 2 4 1 9\nid-1b";
  std::vector<Entry> read = journal.read();
  ASSERT_EQ(read.size(), 1u);
  EXPECT_TRUE(same(read[0], first));

  // The next rewrite takes the place of both; an empty one removes the journal.
  journal.rewrite({second, first});
  read = journal.read();
  ASSERT_EQ(read.size(), 2u);
  EXPECT_TRUE(same(read[0], second));
  EXPECT_TRUE(same(read[1], first));
  EXPECT_FALSE(std::ifstream(journal.tempPath()).good());
  journal.rewrite({});
  EXPECT_FALSE(std::ifstream(folder.file("journal")).good());
}

} // namespace
