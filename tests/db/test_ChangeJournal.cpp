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

} // namespace
