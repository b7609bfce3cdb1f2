#pragma once

#include "IdIndex.h"
#include "ReceiptSources.h"

#include <cstddef>
#include <memory>
#include <vector>

class Document;
class File;
class Receipt;
struct ReceiptLines;

// The fast way to read receipts: a library's load names materials by the
// hundred thousand, and looking each up as its record is read waits on one
// cache miss after another. So the lines of each record are read and kept
// first, then the norms and materials of a whole group of records are looked
// up together, their misses overlapping, and only then is each receipt set.
//
// A receipt comes out exactly as Receipt::read makes it, announcing the same
// changes in the same order; Receipt::read is this with a group of one. One
// group at a time: a read nested in an announcement while a group is set goes
// through Receipt::read, which has a reader of its own.
//
// The norms and materials are looked up in sources, the libraries the
// receipts were made with.
class ReceiptBatchRead {
public:
  explicit ReceiptBatchRead(const ReceiptSources& sources);
  ReceiptBatchRead(const ReceiptBatchRead&) = delete;
  ReceiptBatchRead& operator=(const ReceiptBatchRead&) = delete;
  ~ReceiptBatchRead();

  // Reads receipt's record from file: its lines are kept for finish, and a
  // record that says less than it should marks the receipt damaged at once.
  void readLines(File& file, Receipt& receipt);
  // Sets receipts, in the order their lines were read, as Receipt::read sets
  // one. Those read but not passed (records the load left out) are forgotten,
  // as is everything read so far when finish ends by an exception.
  void finish(Receipt* const* receipts, std::size_t count);

private:
  struct Pending {
    const Receipt* receipt;
    std::unique_ptr<ReceiptLines> lines;
  };
  const ReceiptLines* takePending(std::size_t& from, const Receipt* receipt) const;
  void lookUp(const ReceiptLines* const* lines, std::size_t count);
  // Set one receipt from its lines and what was found for them; they return how many they took.
  std::size_t apply(Receipt& receipt, const ReceiptLines& lines, Document* const* found) const;
  std::size_t setRecord(Receipt& receipt, const ReceiptLines& lines, Document* const* found) const;
  void recycle();

  ReceiptSources sources_;
  std::vector<Pending> pending_;
  // Kept from group to group, with the room their texts and vectors have grown.
  std::vector<std::unique_ptr<ReceiptLines>> spareLines_;
  std::vector<const ReceiptLines*> matched_;
  std::vector<IdLookup> lookups_;
  std::vector<Document*> found_;
};
