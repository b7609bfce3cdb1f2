#include "Storage.h"

#include "DocumentObserver.h"
#include "NumberText.h"
#include "win32_error.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/random.h>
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

// The name copyBeside would give a copy now: the first of its names that is free.
std::string backupName(const std::string& path) {
  const std::string base = path + ".bak-" + timestamp();
  std::string target = base;
  struct stat existing {};
  for (int attempt = 2; ::lstat(target.c_str(), &existing) == 0; ++attempt)
    target = base + "-" + std::to_string(attempt);
  return target;
}

// Copies the file byte for byte under a name no earlier copy has; returns that name.
std::string copyBeside(const std::string& path) {
  const int source = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat original {};
  if (source < 0 || ::fstat(source, &original) != 0) {
    const int code = errno;
    if (source >= 0)
      ::close(source);
    throw win32::win32_error("can't read file", code);
  }
  const std::string base = path + ".bak-" + timestamp();
  std::string target = base;
  int copy = -1;
  for (int attempt = 2; copy < 0; ++attempt) {
    // A new name only, never through a link someone planted: a copy may hold
    // what the library's owner alone may read, so it gets the library's mode.
    copy = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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
  if (::fchown(copy, original.st_uid, original.st_gid) != 0) {
    // Only root may give a file away; the copy stays its writer's own.
  }
  ::fchmod(copy, original.st_mode & 07777);
  ::fsync(copy);
  ::close(copy);
  ::close(source);
  return target;
}

const char* const ReplacementMark = ".saving-";
constexpr std::size_t SuffixLength = 6;
constexpr char SuffixLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Six letters or digits, from the system's random source: a name that no one
// can plant a file or a link under in advance.
std::string randomSuffix() {
  unsigned char bytes[SuffixLength] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Without the random source the names are still tried with O_EXCL.
    for (unsigned char& byte : bytes)
      byte = static_cast<unsigned char>(std::rand());
  }
  std::string suffix;
  for (const unsigned char byte : bytes)
    suffix += SuffixLetters[byte % (sizeof SuffixLetters - 1)];
  return suffix;
}

// Creates a new file beside target under a fresh random name; the name is
// returned through path. Raises as File::open does for the last name tried.
File createReplacement(const std::string& target, std::string& path) {
  for (int attempt = 0;; ++attempt) {
    path = target + ReplacementMark + randomSuffix();
    File file;
    try {
      file.open(path, File::Read | File::Write | File::CreateNew);
      return file;
    } catch (const win32::win32_error& error) {
      if (error.code() != EEXIST || attempt == 100)
        throw;
    }
  }
}

// Whether an error creating a file says the folder takes no new file, while
// the library itself may still be written.
bool folderRefuses(int code) { return code == EACCES || code == EPERM || code == EROFS; }

std::string realPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// A save killed before its rename leaves "<file>.saving-<letters>" behind.
// Whoever holds the library's lock is the only one who can be saving it, so
// once the lock is ours every such file is litter.
void removeAbandonedReplacements(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string prefix =
      (slash == std::string::npos ? path : path.substr(slash + 1)) + ReplacementMark;
  DIR* folder = ::opendir(folderOf(path).c_str());
  if (!folder)
    return;
  // Six letters or digits as this program names them; digits alone as the
  // process number that earlier versions put there.
  const auto abandoned = [&prefix](const std::string& name) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
      return false;
    const std::size_t length = name.size() - prefix.size();
    return name.find_first_not_of(SuffixLetters, prefix.size()) == std::string::npos &&
           (length == SuffixLength ||
            name.find_first_not_of("0123456789", prefix.size()) == std::string::npos);
  };
  while (const dirent* entry = ::readdir(folder)) {
    if (abandoned(entry->d_name))
      ::unlink((folderOf(path) + entry->d_name).c_str());
  }
  ::closedir(folder);
}

} // namespace

Storage::Storage(std::string keyword) : keyword_(std::move(keyword)) {}

// Handles go first, so documents no one else holds are destroyed before the file closes.
Storage::~Storage() {
  abandonSave();
  // A document someone still holds outlives the flag it reports to.
  for (const DocRef& ref : entries_.refs())
    release(*ref.get());
  index_.clear();
  entries_.clear();
}

std::string Storage::create(const std::string& name) {
  DocRef ref(makeDocument());
  if (!name.empty())
    ref->setName(name);
  std::string id(ref->idText());
  if (!index_.insert(ref.get()))
    throw std::logic_error(CreateFailure);
  entries_.add(ref);
  adopt(*ref.get());
  edited_ = true;
  if (observer_)
    observer_->inserted(ref);
  return id;
}

DocRef Storage::restore(const std::string& id, const std::string& name) {
  if (id.empty() || index_.find(id))
    throw std::logic_error(CreateFailure);
  DocRef ref(makeDocument());
  ref->setId(id);
  ref->setName(name);
  index_.insert(ref.get());
  entries_.add(ref);
  adopt(*ref.get());
  edited_ = true;
  if (observer_)
    observer_->inserted(ref);
  return ref;
}

std::vector<std::string> Storage::createAll(const std::vector<std::string>& names) {
  std::vector<std::string> ids;
  std::vector<DocRef> added;
  ids.reserve(names.size());
  added.reserve(names.size());
  for (const std::string& name : names) {
    DocRef ref(makeDocument());
    if (!name.empty())
      ref->setName(name);
    if (!index_.insert(ref.get()))
      throw std::logic_error(CreateFailure);
    adopt(*ref.get());
    ids.emplace_back(ref->idText());
    entries_.add(ref);
    added.push_back(std::move(ref));
  }
  edited_ = edited_ || !added.empty();
  if (observer_ && !added.empty())
    observer_->insertedAll(added);
  return ids;
}

std::vector<DocRef>
Storage::restoreAll(const std::vector<std::pair<std::string, std::string>>& idsAndNames) {
  // Every id is checked before any document goes in, so a refusal adds nothing.
  IdIndex given;
  std::vector<DocRef> added;
  added.reserve(idsAndNames.size());
  for (const auto& [id, name] : idsAndNames) {
    DocRef ref(makeDocument());
    if (id.empty() || index_.find(id))
      throw std::logic_error(CreateFailure);
    ref->setId(id);
    ref->setName(name);
    if (!given.insert(ref.get()))
      throw std::logic_error(CreateFailure);
    added.push_back(std::move(ref));
  }
  for (const DocRef& ref : added) {
    index_.insert(ref.get());
    adopt(*ref.get());
    entries_.add(ref);
  }
  edited_ = edited_ || !added.empty();
  if (observer_ && !added.empty())
    observer_->insertedAll(added);
  return added;
}

void Storage::removeAll(const std::vector<std::string>& ids) {
  std::vector<DocRef> taken;
  taken.reserve(ids.size());
  for (const std::string& id : ids)
    if (Document* found = index_.find(id))
      taken.emplace_back(found);
  // An id given twice is one document.
  std::sort(taken.begin(), taken.end(),
            [](const DocRef& a, const DocRef& b) { return a.get() < b.get(); });
  taken.erase(std::unique(taken.begin(), taken.end(),
                          [](const DocRef& a, const DocRef& b) { return a.get() == b.get(); }),
              taken.end());
  if (taken.empty())
    return;
  // In the order remove() keeps: frames closed and the observer told while
  // the documents are still in the library.
  for (const DocRef& ref : taken)
    if (OpenFrame* frame = ref->openFrame())
      frame->destroyFrame();
  if (observer_)
    observer_->removedAll(taken);
  std::vector<const Document*> gone;
  gone.reserve(taken.size());
  for (const DocRef& ref : taken) {
    index_.erase(ref->idText());
    gone.push_back(ref.get());
  }
  entries_.removeAll(std::move(gone));
  for (const DocRef& ref : taken)
    release(*ref.get());
  edited_ = true;
}

DocRef Storage::lookup(const std::string& id) const { return DocRef(index_.find(id)); }

void Storage::remove(const std::string& id) {
  const DocRef ref(index_.find(id));
  if (!ref)
    return;
  if (OpenFrame* frame = ref->openFrame())
    frame->destroyFrame();
  if (observer_)
    observer_->removed(ref);
  index_.erase(id);
  entries_.remove(id);
  release(*ref.get());
  edited_ = true;
}

void Storage::rename(const std::string& id, const std::string& newName) {
  const DocRef ref(index_.find(id));
  if (!ref)
    return;
  if (observer_)
    observer_->nameAboutToChange(ref);
  ref->setName(newName);
  if (observer_)
    observer_->nameChanged(ref);
}

StorageObserver* Storage::setObserver(StorageObserver* observer) {
  return std::exchange(observer_, observer);
}

Storage::Record Storage::readRecord(File& file, Document& document, std::string& line) {
  file.clearEndReached();
  const std::string_view keyword = file.nextLine();
  if (keyword != keyword_) {
    line.assign(keyword);
    return Record::Rejected;
  }
  const std::string_view id = file.nextLine();
  if (id.empty()) {
    line = keyword_; // the keyword line was content that is now left behind
    return Record::Rejected;
  }
  // A line of a gigabyte is no id or name anyone typed; the rest of the record
  // is read past, and the copy of the file keeps it.
  const bool tooLong = id.size() > LongTextLine;
  if (!tooLong) {
    document.setId(id);
    // The record goes into the index once read: its slot can come in meanwhile.
    index_.prefetch(id);
  }
  const std::string_view name = file.nextLine();
  if (tooLong || name.size() > LongTextLine) {
    readBody(file, document);
    return Record::Dropped;
  }
  document.name_.assign(name.empty() ? std::string_view(keyword_) : name);
  line.clear();
  const bool accepted = readBody(file, document);
  // Every line the program writes ends in a line feed: one that ran into the
  // end of the file means the record was cut there.
  if (file.endReached())
    document.noteDamageOnRead();
  return accepted ? Record::Accepted : Record::Rejected;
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
      const Record record = readRecord(file, *ref.get(), line);
      if (record == Record::Rejected) {
        putIn(group);
        // Reading stops here; note whether anything but blank lines is left behind.
        tailLost_ = !line.empty() || !restIsBlank(file);
        return true;
      }
      if (record == Record::Dropped) {
        ++droppedRecords_;
        continue;
      }
      // A second record of an id ends the reading like a bad record: what was
      // read stays loaded, and the loss keeps the file as it was.
      if (!index_.insert(ref.get())) {
        duplicateFound_ = true;
        duplicatedId_ = ref->id();
        putIn(group);
        return true;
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
    entries_.add(ref);
    adopt(*ref.get());
    droppedWhileReading_ += ref->droppedOnRead();
    damagedWhileReading_ += ref->damagedOnRead();
    if (observer_)
      observer_->inserted(ref);
  }
}

bool Storage::writeAll(File& file) const {
  for (const DocRef& ref : entries_.refs()) {
    file.writeText(keyword_);
    file.writeText("\n");
    ref->write(file);
  }
  return true;
}

void Storage::load(const std::string& path, LoadMode mode) {
  open(path, mode);
  read();
}

void Storage::open(const std::string& path, LoadMode mode) {
  path_ = path;
  target_.clear();
  loaded_ = false;
  absent_ = false;
  mode_ = mode;
  dataLoss_.reset();
  abandonSave();
  int openError = 0;
  // A check only reads: it opens for reading alone, under a shared lock, so a
  // library of mode 0444, on a read-only mount or in another user's folder
  // is checked as well, and a running program's lock still says "in use".
  const unsigned access = mode == LoadMode::Check ? File::Read : File::Read | File::Write;
  try {
    file_.open(path, access | File::OpenExisting);
  } catch (const win32::win32_error& error) {
    if (error.code() == ENOENT && mode == LoadMode::Check)
      return openAbsent(path);
    if (error.code() == ENOENT)
      file_.open(path, File::Read | File::Write | File::OpenAlways);
    else if (error.code() == File::NotRegularFile)
      throw;
    else
      openError = error.code();
  }
  if (!file_.isOpen())
    throw win32::win32_error("can't read file", openError ? openError : EBADF);
  // A library reached through a symbolic link is saved where the link points,
  // so the link stays one.
  target_ = realPath(path);
  if (mode == LoadMode::Edit)
    removeAbandonedReplacements(target_);
}

// A load would create the missing file; a check only asks whether it could,
// so a folder the program could not write a library into fails the same way.
void Storage::openAbsent(const std::string& path) {
  if (::access(folderOf(path).c_str(), W_OK | X_OK) != 0)
    throw win32::win32_error("can't open file: " + path, errno);
  absent_ = true;
  target_ = path;
}

void Storage::read() {
  if (!isOpen())
    throw win32::win32_error("can't read file", EBADF);
  tailLost_ = duplicateFound_ = false;
  duplicatedId_.clear();
  // What the records read drop is counted as each goes in, while it is still
  // in the cache: a second walk over a large library cost a tenth of its load.
  // Documents held from before this load, if any, count as well.
  int droppedBefore = 0;
  for (const DocRef& ref : entries_.refs())
    droppedBefore += ref->droppedOnRead();
  droppedWhileReading_ = damagedWhileReading_ = droppedRecords_ = 0;
  // However reading ends, the file stays as it is on disk: a File cuts only
  // what it wrote. A library not read to its end is never loaded, so never saved.
  const auto finish = [this, droppedBefore] {
    noteLoss(droppedBefore);
    // What was dropped or mended is in no file yet.
    edited_ = edited_ || dataLoss_.has_value();
    chooseSaveMethod();
    loaded_ = true;
  };
  if (!absent_)
    readAll(file_);
  finish();
}

void Storage::noteLoss(int droppedBefore) {
  const int dropped = droppedBefore + droppedWhileReading_;
  if (!tailLost_ && !duplicateFound_ && dropped == 0 && damagedWhileReading_ == 0 &&
      droppedRecords_ == 0)
    return;
  // What was dropped would vanish at the next save: keep the file as it was.
  const std::string backup = mode_ == LoadMode::Check ? backupName(path_) : copyBeside(path_);
  dataLoss_ = DataLoss{path_,           backup,          dropped,
                       tailLost_,       duplicateFound_, damagedWhileReading_,
                       droppedRecords_, duplicatedId_};
}

// Tried once at the load, before any edit: a folder that takes no new file
// (read-only for this user) leaves the rewrite in place, and so does a file
// with other names, which a renamed new file would part from them.
void Storage::chooseSaveMethod() {
  saveMethod_ = SaveMethod::Replace;
  // The trial below creates a file; a check writes nothing and never saves.
  if (mode_ == LoadMode::Check)
    return;
  if (file_.linkCount() > 1) {
    saveMethod_ = SaveMethod::InPlace;
    return;
  }
  try {
    std::string probe;
    File trial = createReplacement(target_, probe);
    trial.close();
    ::unlink(probe.c_str());
  } catch (const win32::win32_error&) {
    saveMethod_ = SaveMethod::InPlace;
  }
}

void Storage::prepareSave() {
  abandonSave();
  // A library that could not be read is another copy's or unreadable: never replace it.
  if (!loaded_)
    return;
  if (mode_ == LoadMode::Check)
    throw std::logic_error("a library loaded for a check is never saved");
  if (saveMethod_ == SaveMethod::InPlace) {
    File memory;
    inPlace_.clear();
    memory.collectInto(inPlace_);
    writeAll(memory);
    memory.flush();
    prepared_ = true;
    return;
  }
  // Write beside the file and rename, so a failure never leaves half a library.
  try {
    replacement_ = createReplacement(target_, replacementPath_);
  } catch (const win32::win32_error& error) {
    // The folder stopped taking new files since the load: the file itself still takes bytes.
    if (!folderRefuses(error.code()))
      throw;
    saveMethod_ = SaveMethod::InPlace;
    prepareSave();
    return;
  }
  try {
    replacement_.copyOwnerAndMode(file_);
    writeAll(replacement_);
    replacement_.sync();
  } catch (...) {
    abandonSave();
    throw;
  }
  prepared_ = true;
}

void Storage::commitSave() {
  if (!prepared_)
    return;
  if (saveMethod_ == SaveMethod::InPlace) {
    prepared_ = false;
    file_.replaceContent(std::exchange(inPlace_, {}));
    edited_ = false;
    return;
  }
  if (::rename(replacementPath_.c_str(), target_.c_str()) != 0) {
    const int code = errno;
    abandonSave();
    throw win32::win32_error("can't write to file", code);
  }
  prepared_ = false;
  syncFolder(target_);
  // The new file is already locked by us; the old one goes with its lock.
  file_ = std::move(replacement_);
  replacementPath_.clear();
  edited_ = false;
}

void Storage::abandonSave() {
  if (replacement_.isOpen()) {
    replacement_.close();
    ::unlink(replacementPath_.c_str());
  }
  replacementPath_.clear();
  inPlace_.clear();
  prepared_ = false;
}

void Storage::save() {
  prepareSave();
  commitSave();
}
