#include "shell/LibraryLoader.h"

#include "Storages.h"

#include <stdexcept>

namespace {

LibraryLoader::BeforeRead& beforeRead() {
  static LibraryLoader::BeforeRead hook;
  return hook;
}

// Thrown into a library's read once the load is abandoned: the read ends as
// any failed read does, leaving its file as it was.
class LoadAbandoned : public std::runtime_error {
public:
  LoadAbandoned() : std::runtime_error("load abandoned") {}
};

// The worker's observer while it reads: counts the documents for the progress
// line and ends the read of an abandoned load.
class ReadCounter : public StorageObserver {
public:
  ReadCounter(std::atomic<std::uint64_t>& read, const std::atomic<bool>& abandoned)
      : read_(read), abandoned_(abandoned) {}
  void inserted(const DocRef& /*ref*/) override {
    if (abandoned_.load(std::memory_order_relaxed))
      throw LoadAbandoned();
    read_.fetch_add(1, std::memory_order_relaxed);
  }
  void removed(const DocRef& /*ref*/) override {}
  void nameChanged(const DocRef& /*ref*/) override {}

private:
  std::atomic<std::uint64_t>& read_;
  const std::atomic<bool>& abandoned_;
};

} // namespace

LibraryLoader::LibraryLoader(QObject* parent) : QObject(parent) {}

LibraryLoader::~LibraryLoader() { abandon(); }

void LibraryLoader::setBeforeRead(BeforeRead hook) { beforeRead() = std::move(hook); }

void LibraryLoader::start(std::unique_ptr<LibrarySource> source) {
  source_ = std::move(source);
  running_ = true;
  read_ = 0;
  abandoned_ = false;
  problems_ = source_->claim(libraries_);
  worker_ = std::thread([this] { work(); });
}

void LibraryLoader::work() {
  try {
    if (beforeRead())
      beforeRead()([this] { return abandoned_.load(); });
    ReadCounter counter(read_, abandoned_);
    if (!abandoned_) {
      std::vector<LibraryProblem> more = source_->read(libraries_, {&counter, &counter, &counter});
      problems_.insert(problems_.end(), more.begin(), more.end());
    }
    // The counter goes with this function; the trees observe from the hand-over on.
    Storage* loaded[] = {libraries_.materials(), libraries_.norms(), libraries_.receipts()};
    for (Storage* storage : loaded)
      if (storage)
        storage->setObserver(nullptr);
  } catch (...) {
    // Nothing may leave a thread. A read that failed as a whole is half done
    // at best: nothing of it is kept, and nothing was written.
    libraries_.close();
    problems_.push_back({LibraryProblem::Kind::Unknown, LibraryKind::Materials, {}, {}});
  }
  try {
    if (!abandoned_)
      rows_.materials = LibraryModel::prepare(libraries_.materials());
    if (!abandoned_)
      rows_.norms = LibraryModel::prepare(libraries_.norms());
    if (!abandoned_)
      rows_.receipts = LibraryModel::prepare(libraries_.receipts());
  } catch (...) {
    // Without memory for the rows here the trees make their own at the hand-over.
    rows_ = {};
  }
  QMetaObject::invokeMethod(this, [this] {
    join();
    if (!abandoned_)
      emit finished();
  }, Qt::QueuedConnection);
}

void LibraryLoader::join() {
  if (worker_.joinable())
    worker_.join();
}

void LibraryLoader::abandon() {
  if (!running_)
    return;
  abandoned_ = true;
  join();
  running_ = false;
  rows_ = {};
  libraries_.close();
}

FolderPanel::PreparedRows LibraryLoader::handOver(Libraries& into) {
  join();
  running_ = false;
  into = std::move(libraries_);
  source_.reset();
  return std::exchange(rows_, {});
}
