#include "Document.h"

#include "DocumentObserver.h"
#include "File.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>
#include <pthread.h>
#include <sys/random.h>
#include <uuid/uuid.h>

Document::Document(std::string defaultName) : name_(std::move(defaultName)) {}

Document::~Document() = default;

const std::string& Document::id() const {
  if (!idString_) {
    // A fresh id costs a system call; a library's load would make and drop one per record.
    if (idLength_ == 0)
      setId(newDocumentId());
    if (!idString_)
      idString_ = std::make_unique<std::string>(idBytes_, idLength_);
  }
  return *idString_;
}

void Document::setId(std::string_view id) const {
  const bool kept = id.size() <= KeptIdLength;
  idLength_ = static_cast<std::uint8_t>(kept ? id.size() : KeptIdLength + 1);
  if (kept) {
    std::memcpy(idBytes_, id.data(), id.size());
    idString_.reset();
  } else {
    idString_ = std::make_unique<std::string>(id);
  }
}

std::string_view Document::idText() const {
  if (idLength_ == 0)
    setId(newDocumentId());
  if (idLength_ > KeptIdLength)
    return *idString_;
  return std::string_view(idBytes_, idLength_);
}

void Document::write(File& file) const {
  file.writeText(idText());
  file.writeText("\n");
  file.writeText(name_);
  file.writeText("\n");
}

bool Document::read(File&) { return true; }

void Document::setName(const std::string& name) {
  name_ = singleLine(name);
  noteEdit();
  // Observers are called by index: a callback may not remove observers, but it may add some.
  for (std::size_t i = 0; i < observers_.size(); ++i)
    observers_[i]->nameChanged(id());
}

ObserverList::~ObserverList() {
  if (data_ != near_)
    delete[] data_;
}

void ObserverList::push_back(DocumentObserver* observer) {
  if (size_ == capacity_) {
    const std::uint32_t capacity = 2 * capacity_;
    auto* const grown = new DocumentObserver*[capacity];
    std::copy(data_, data_ + size_, grown);
    if (data_ != near_)
      delete[] data_;
    data_ = grown;
    capacity_ = capacity;
  }
  data_[size_++] = observer;
}

void ObserverList::erase(DocumentObserver* observer) {
  size_ = static_cast<std::uint32_t>(std::remove(data_, data_ + size_, observer) - data_);
}

void ObserverList::eraseAll(std::span<DocumentObserver* const> sorted) {
  const auto gone = [sorted](DocumentObserver* observer) {
    return std::binary_search(sorted.begin(), sorted.end(), observer, std::less<>());
  };
  size_ = static_cast<std::uint32_t>(std::remove_if(data_, data_ + size_, gone) - data_);
}

void Document::addObserver(DocumentObserver& observer) { observers_.push_back(&observer); }

void Document::removeObserver(DocumentObserver& observer) { observers_.erase(&observer); }

OpenFrame* Document::setOpenFrame(OpenFrame* frame) { return std::exchange(openFrame_, frame); }

void Document::notifyObservers(std::uint32_t flags, std::int32_t index) {
  for (std::size_t i = 0; i < observers_.size(); ++i)
    observers_[i]->changed(id(), flags, index);
}

std::string singleLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

namespace {

// Forks since the start, so a child never hands out the ids its parent's
// pool would hand out too.
std::atomic<unsigned> forks{0};

void countFork() { forks.fetch_add(1, std::memory_order_relaxed); }

// Random bytes for new ids, drawn from the system a page at a time:
// uuid_generate_random makes a system call an id, which for an import of
// 200,000 documents was half its time. Each thread keeps its own.
class IdRandom {
public:
  // Fills the 16 bytes of a uuid; false when the system gives no randomness.
  bool take(unsigned char* out) {
    const unsigned now = forks.load(std::memory_order_relaxed);
    if (used_ + 16 > sizeof bytes_ || generation_ != now) {
      if (!refill())
        return false;
      generation_ = now;
    }
    std::memcpy(out, bytes_ + used_, 16);
    used_ += 16;
    return true;
  }

private:
  bool refill() {
    for (std::size_t got = 0; got < sizeof bytes_;) {
      const ssize_t n = getrandom(bytes_ + got, sizeof bytes_ - got, 0);
      if (n < 0 && errno != EINTR)
        return false;
      got += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    used_ = 0;
    return true;
  }

  unsigned char bytes_[4096];
  std::size_t used_ = sizeof bytes_;
  unsigned generation_ = 0;
};

} // namespace

std::string newDocumentId() {
  static const int watched = pthread_atfork(nullptr, nullptr, countFork);
  (void)watched;
  thread_local IdRandom random;
  uuid_t uuid;
  if (random.take(uuid)) {
    // Version 4 and the RFC 4122 variant, as uuid_generate_random sets them.
    uuid[6] = static_cast<unsigned char>((uuid[6] & 0x0F) | 0x40);
    uuid[8] = static_cast<unsigned char>((uuid[8] & 0x3F) | 0x80);
  } else {
    uuid_generate_random(uuid);
  }
  char text[37];
  uuid_unparse_lower(uuid, text);
  return std::string(text, 36);
}
