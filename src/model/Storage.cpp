#include "Storage.h"

#include "DocumentObserver.h"
#include "win32_error.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const char* const CreateFailure = "Internal application error: can't create new document";

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// Makes a rename in the folder durable; a failure here loses nothing already renamed.
void syncFolder(const std::string& path) {
  const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

std::string timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Copies the file byte for byte under a name no earlier copy has; returns that name.
std::string copyBeside(const std::string& path) {
  const int source = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0)
    throw win32::win32_error("can't read file");
  const std::string base = path + ".bak-" + timestamp();
  std::string target = base;
  int copy = -1;
  for (int attempt = 2; copy < 0; ++attempt) {
    copy = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (copy < 0 && errno != EEXIST) {
      const int code = errno;
      ::close(source);
      throw win32::win32_error("can't open file: " + target, code);
    }
    if (copy < 0)
      target = base + "-" + std::to_string(attempt);
  }
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(source, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(copy, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR)
        continue;
      if (put <= 0) {
        const int code = put < 0 ? errno : ENOSPC;
        ::close(source);
        ::close(copy);
        ::unlink(target.c_str());
        throw win32::win32_error("can't write to file", code);
      }
      done += put;
    }
  }
  ::fsync(copy);
  ::close(copy);
  ::close(source);
  return target;
}

// A save killed before its rename leaves "<file>.saving-<pid>" behind. Whoever
// holds the library's lock is the only one who can be saving it, so once the
// lock is ours every such file is litter.
void removeAbandonedReplacements(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string prefix =
      (slash == std::string::npos ? path : path.substr(slash + 1)) + ".saving-";
  DIR* folder = ::opendir(folderOf(path).c_str());
  if (!folder)
    return;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        name.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
      ::unlink((folderOf(path) + name).c_str());
  }
  ::closedir(folder);
}

} // namespace

Storage::Storage(std::string keyword) : keyword_(std::move(keyword)) {}

// Handles go first, so documents no one else holds are destroyed before the file closes.
Storage::~Storage() {
  index_.clear();
  entries_.clear();
}

std::string Storage::create(const std::string& name) {
  DocRef ref(makeDocument());
  if (!name.empty())
    ref->setName(name);
  const std::string id = ref->id();
  if (entries_.count(id))
    throw std::logic_error(CreateFailure);
  entries_.emplace(id, ref);
  index_.insert(ref.get());
  if (observer_)
    observer_->inserted(ref);
  return id;
}

DocRef Storage::lookup(const std::string& id) const { return DocRef(index_.find(id)); }

void Storage::remove(const std::string& id) {
  const auto found = entries_.find(id);
  if (found == entries_.end())
    return;
  const DocRef ref = found->second;
  if (OpenFrame* frame = ref->openFrame())
    frame->destroyFrame();
  if (observer_)
    observer_->removed(ref);
  index_.erase(id);
  entries_.erase(id);
}

void Storage::rename(const std::string& id, const std::string& newName) {
  const auto found = entries_.find(id);
  if (found == entries_.end())
    return;
  const DocRef ref = found->second;
  ref->setName(newName);
  if (observer_)
    observer_->nameChanged(ref);
}

StorageObserver* Storage::setObserver(StorageObserver* observer) {
  return std::exchange(observer_, observer);
}

bool Storage::readRecord(File& file, Document& document, std::string& line) {
  const std::string_view keyword = file.nextLine();
  if (keyword != keyword_) {
    line.assign(keyword);
    return false;
  }
  const std::string_view id = file.nextLine();
  if (id.empty()) {
    line = keyword_; // the keyword line was content that is now left behind
    return false;
  }
  document.setId(id);
  // The record goes into the index once read: its slot can come in meanwhile.
  index_.prefetch(id);
  const std::string_view name = file.nextLine();
  document.name_.assign(name.empty() ? std::string_view(keyword_) : name);
  line.clear();
  return readBody(file, document);
}

bool Storage::restIsBlank(File& file) const {
  std::string line;
  while (!file.atEnd()) {
    line.clear();
    file.readLine(line);
    if (!line.empty())
      return false;
  }
  return true;
}

// Records go in a group at a time, so that a kind can resolve what a whole
// group refers to at once; a group is put in however reading ends.
bool Storage::readAll(File& file) {
  constexpr std::size_t GroupSize = 64;
  std::vector<DocRef> group;
  group.reserve(GroupSize);
  std::string line;
  try {
    for (;;) {
      DocRef ref(makeDocument());
      if (!readRecord(file, *ref.get(), line)) {
        putIn(group);
        // Reading stops here; note whether anything but blank lines is left behind.
        tailLost_ = !line.empty() || !restIsBlank(file);
        return true;
      }
      if (!index_.insert(ref.get())) {
        duplicateFound_ = true;
        throw std::logic_error(CreateFailure);
      }
      group.push_back(std::move(ref));
      if (group.size() == GroupSize)
        putIn(group);
    }
  } catch (...) {
    putIn(group);
    throw;
  }
}

void Storage::putIn(std::vector<DocRef>& records) {
  // Taken out first: should an observer throw, the rest are not put in twice.
  const std::vector<DocRef> taken = std::exchange(records, {});
  records.reserve(taken.size());
  finishRecords(taken.data(), taken.size());
  for (const DocRef& ref : taken) {
    // Files are written in id order, so a record read normally goes last.
    entries_.emplace_hint(entries_.end(), ref->id(), ref);
    droppedWhileReading_ += ref->droppedOnRead();
    if (observer_)
      observer_->inserted(ref);
  }
}

bool Storage::writeAll(File& file) const {
  for (const auto& [id, ref] : entries_) {
    if (!ref)
      continue;
    file.writeText(keyword_);
    file.writeText("\n");
    ref->write(file);
  }
  return true;
}

void Storage::load(const std::string& path) {
  path_ = path;
  loaded_ = false;
  dataLoss_.reset();
  tailLost_ = duplicateFound_ = false;
  int openError = 0;
  try {
    file_.open(path, File::Read | File::Write | File::OpenExisting);
  } catch (const win32::win32_error& error) {
    if (error.code() == ENOENT)
      file_.open(path, File::Read | File::Write | File::OpenAlways);
    else
      openError = error.code();
  }
  if (!file_.isOpen())
    throw win32::win32_error("can't read file", openError ? openError : EBADF);
  removeAbandonedReplacements(path);

  // What the records read drop is counted as each goes in, while it is still
  // in the cache: a second walk over a large library cost a tenth of its load.
  // Documents held from before this load, if any, count as well.
  int droppedBefore = 0;
  for (const auto& [id, ref] : entries_)
    droppedBefore += ref->droppedOnRead();
  droppedWhileReading_ = 0;
  const auto noteLoss = [this, droppedBefore] {
    const int dropped = droppedBefore + droppedWhileReading_;
    if (!tailLost_ && !duplicateFound_ && dropped == 0)
      return;
    // What was dropped would vanish at the next save: keep the file as it was.
    dataLoss_ = DataLoss{path_, copyBeside(path_), dropped, tailLost_, duplicateFound_};
  };
  // However reading ends, the old file is only held for its lock now: closing
  // it cuts at the position, so the position goes to the end before anything
  // else can fail (a read error, or no room for the copy of a damaged file).
  const auto holdWhole = [this] {
    try {
      file_.seek(0, File::End);
    } catch (const win32::win32_error&) {
      // Nothing read can be kept then either; the storage stays unloaded.
    }
  };
  try {
    readAll(file_);
  } catch (const win32::win32_error&) {
    // The file could not be read to its end: never loaded, so never saved over.
    holdWhole();
    throw;
  } catch (const std::logic_error&) {
    holdWhole();
    noteLoss();
    loaded_ = true;
    throw;
  }
  holdWhole();
  noteLoss();
  loaded_ = true;
}

void Storage::save() {
  // A library that could not be read is another copy's or unreadable: never replace it.
  if (!loaded_)
    return;
  // Write beside the file and rename, so a failure never leaves half a library.
  const std::string temporary = path_ + ".saving-" + std::to_string(::getpid());
  File replacement;
  replacement.open(temporary, File::Read | File::Write | File::CreateAlways);
  try {
    writeAll(replacement);
    replacement.sync();
    if (::rename(temporary.c_str(), path_.c_str()) != 0)
      throw win32::win32_error("can't write to file");
  } catch (...) {
    replacement.close();
    ::unlink(temporary.c_str());
    throw;
  }
  syncFolder(path_);
  // The new file is already locked by us; the old one goes with its lock.
  file_ = std::move(replacement);
}
