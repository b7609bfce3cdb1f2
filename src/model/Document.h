#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

class DocumentObserver;
class File;
class OpenFrame;

// A document's observers in registration order, the same one possibly more
// than once. The first two are kept in the list itself: most materials are
// named by a receipt or two, and a library's load registers every receipt
// with each of its materials, where a block of its own for each list would
// cost an allocation and a cache miss apiece.
class ObserverList {
public:
  ObserverList() = default;
  ObserverList(const ObserverList&) = delete;
  ObserverList& operator=(const ObserverList&) = delete;
  ~ObserverList();

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  DocumentObserver* operator[](std::size_t i) const { return data_[i]; }
  std::span<DocumentObserver* const> all() const { return {data_, size_}; }
  void push_back(DocumentObserver* observer);
  // Removes every occurrence, keeping the others in order.
  void erase(DocumentObserver* observer);
  // Removes every occurrence of each observer in sorted, keeping the others in order.
  void eraseAll(std::span<DocumentObserver* const> sorted);

private:
  DocumentObserver* near_[2] = {};
  DocumentObserver** data_ = near_;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 2;
};

// What every library document has: a name, a permanent id, the counts of
// handles and of receipt references, the frame that shows it and its observers.
// Texts are code page 1251 bytes. A library holds a million of them, so each
// keeps its id once, in its own bytes, and no padding: what a receipt naming
// it touches (below) is its first 88 bytes, which prefetchDocument brings in.
class Document {
public:
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  virtual const std::string& keyword() const = 0;
  virtual void write(File& file) const;
  virtual bool read(File& file);
  virtual ~Document();

  const std::string& name() const { return name_; }
  // The id as a string of its own, made on the first call for a document
  // whose id is kept in its bytes: prefer idText where a view serves.
  const std::string& id() const;
  // The same text as id(), read from the bytes the document keeps of any usual
  // id beside its counts: an index's probe or a receipt's write finds it there
  // without a cache miss of its own, and nothing is made.
  std::string_view idText() const;
  std::int32_t refCount() const { return refCount_; }
  std::int32_t useCount() const { return useCount_; }

  // A line feed would split the record, so it is stored as a blank.
  void setName(const std::string& name);

  void addObserver(DocumentObserver& observer);
  void removeObserver(DocumentObserver& observer);
  // removeObserver for each of many (sorted by address) in one pass over the list.
  void removeObservers(std::span<DocumentObserver* const> sorted) { observers_.eraseAll(sorted); }
  std::span<DocumentObserver* const> observers() const { return observers_.all(); }

  OpenFrame* openFrame() const { return openFrame_; }
  OpenFrame* setOpenFrame(OpenFrame* frame);

  // Raised and lowered only by receipts that name this document.
  void addUse() { ++useCount_; }
  void releaseUse() { --useCount_; }

  // How many references the last read() had to drop (receipts only).
  virtual int droppedOnRead() const { return 0; }
  // Whether the record read said more than the document took from it: a line
  // cut by the end of the file, a number followed by other text, a line too
  // long to read. The storage keeps a copy of such a file.
  bool damagedOnRead() const { return damagedOnRead_; }

protected:
  explicit Document(std::string defaultName);
  // Inline for the usual case of nobody listening: reading one material raises
  // its later sieves one at a time, some sixty announcements a record.
  void notifyChanged(std::uint32_t flags, std::int32_t index) {
    noteEdit();
    if (!observers_.empty())
      notifyObservers(flags, index);
  }
  void noteDamageOnRead() { damagedOnRead_ = true; }
  // Tells the library holding the document that its file no longer says what
  // it holds. Every setter reaches it, through notifyChanged or directly.
  void noteEdit() {
    if (edited_)
      *edited_ = true;
  }

private:
  friend class DocRef;
  friend class Storage;

  void notifyObservers(std::uint32_t flags, std::int32_t index);
  void setId(std::string_view id) const;
  friend void prefetchDocument(const Document* document);

  // What a receipt naming the document touches comes first, in its first two
  // cache lines: the counts, the observers and the id it is found by.
  std::int32_t refCount_ = 0;
  std::int32_t useCount_ = 0;
  ObserverList observers_;
  // The id's bytes, when it is no longer than this (a usual id has 36): a
  // block of its own would be one cache miss more for every lookup a load makes.
  static constexpr std::size_t KeptIdLength = 39;
  mutable char idBytes_[KeptIdLength] = {};
  mutable std::uint8_t idLength_ = 0; // of idBytes_, or more than KeptIdLength when not kept
  // The id as a string: made by id() on first use for a kept id, the only
  // copy of a longer one. A new document's id is made on first use too: a
  // library's load would make and drop one per record.
  mutable std::unique_ptr<std::string> idString_;
  OpenFrame* openFrame_ = nullptr;
  // The flag of the library that holds the document, set by the library, or none.
  bool* edited_ = nullptr;
  std::string name_;
  bool damagedOnRead_ = false;
};

// Brings a document's counts, observers and id into the cache, for a pass over
// many documents that would otherwise miss on each in turn.
inline void prefetchDocument(const Document* document) {
  // The counts, the observers and the id's bytes lie in the first 88 bytes,
  // across two cache lines or three.
  const char* const bytes = reinterpret_cast<const char*>(document);
  __builtin_prefetch(bytes);
  __builtin_prefetch(bytes + 64);
  __builtin_prefetch(bytes + 87);
}

// A text that can be stored as one line of a record.
std::string singleLine(std::string text);

// A fresh version 4 UUID, lowercase, 36 characters.
std::string newDocumentId();

// A value compares as changed only when it is less or greater: a NaN never changes anything.
inline bool differs(double a, double b) { return a < b || a > b; }

// x within [low, high]; a NaN becomes low, as every setter's clamping has it.
inline double clampTo(double x, double low, double high) {
  if (!(x >= low))
    return low;
  return x > high ? high : x;
}
