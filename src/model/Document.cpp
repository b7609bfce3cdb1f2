#include "Document.h"

#include "DocumentObserver.h"
#include "File.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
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

std::string newDocumentId() {
  uuid_t uuid;
  uuid_generate_random(uuid);
  char text[37];
  uuid_unparse_lower(uuid, text);
  return std::string(text, 36);
}
