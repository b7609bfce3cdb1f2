#include "Document.h"

#include "DocumentObserver.h"
#include "File.h"

#include <algorithm>
#include <utility>
#include <uuid/uuid.h>

Document::Document(std::string defaultName) : name_(std::move(defaultName)) {}

Document::~Document() = default;

const std::string& Document::id() const {
  // A fresh id costs a system call; a library's load would make and drop one per record.
  if (id_.empty())
    id_ = newDocumentId();
  return id_;
}

void Document::write(File& file) const {
  file.writeText(id());
  file.writeText("\n");
  file.writeText(name_);
  file.writeText("\n");
}

bool Document::read(File&) { return true; }

void Document::setName(const std::string& name) {
  name_ = singleLine(name);
  // Observers are called by index: a callback may not remove observers, but it may add some.
  for (std::size_t i = 0; i < observers_.size(); ++i)
    observers_[i]->nameChanged(id());
}

void Document::addObserver(DocumentObserver& observer) {
  // The smallest heap block holds three: start there rather than at one, then
  // two (a library's load registers each receipt with about ten documents).
  if (observers_.capacity() == 0)
    observers_.reserve(3);
  observers_.push_back(&observer);
}

void Document::removeObserver(DocumentObserver& observer) { std::erase(observers_, &observer); }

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
