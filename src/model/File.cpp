#include "File.h"

#include "win32_error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::size_t BufferSize = 64 * 1024;

int openFlags(unsigned mode) {
  int flags = O_CLOEXEC;
  const bool reading = mode & File::Read;
  const bool writing = mode & File::Write;
  flags |= reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY;
  if (mode & File::CreateNew)
    flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
  if (mode & (File::CreateAlways | File::OpenAlways))
    flags |= O_CREAT;
  // Opening a pipe for reading alone would wait for a writer; the type check
  // after the open refuses it before anything reads.
  return flags | O_NONBLOCK;
}

std::function<void(const std::string&)>& beforeLock() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

[[noreturn]] void fail(int fd, const std::string& failure, int code) {
  ::close(fd);
  throw win32::win32_error(failure, code);
}

// Whether path still names the file open as fd: a save of another copy may
// have renamed a new library over it between our open and our lock.
bool stillAtPath(int fd, const std::string& path) {
  struct stat open {};
  struct stat named {};
  return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Opens and locks path, again when the locked file turned out no longer to be
// the one the path names. Answers the descriptor; raises as File::open does.
int openLocked(const std::string& path, unsigned mode) {
  const std::string failure = "can't open file: " + path;
  for (int attempt = 0;; ++attempt) {
    const int fd = ::open(path.c_str(), openFlags(mode), 0666);
    // A folder opened for writing says EISDIR; it is no library file, like a pipe.
    if (fd < 0 && errno == EISDIR)
      throw win32::win32_error("not a regular file: " + path, File::NotRegularFile);
    if (fd < 0)
      throw win32::win32_error(failure);
    struct stat status {};
    if (::fstat(fd, &status) != 0)
      fail(fd, failure, errno);
    if (!S_ISREG(status.st_mode))
      fail(fd, "not a regular file: " + path, File::NotRegularFile);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (const auto hook = beforeLock())
      hook(path);
    // No sharing with a writer: a second opener for writing, in this process
    // or another, is refused, and so is a reader while a writer holds it.
    // Readers share, so two checks of one folder run side by side.
    const int lock = mode & File::Write ? LOCK_EX : LOCK_SH;
    if (::flock(fd, lock | LOCK_NB) != 0)
      fail(fd, failure, errno);
    if (stillAtPath(fd, path))
      return fd;
    ::close(fd);
    // Each round means another copy replaced the file once more; it does so at
    // most once, at its exit, so a few rounds end in the file or in its lock.
    if (attempt == 8)
      throw win32::win32_error(failure, EWOULDBLOCK);
  }
}

} // namespace

File::File(File&& other) noexcept { *this = std::move(other); }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    buffer_ = std::move(other.buffer_);
    readPos_ = std::exchange(other.readPos_, 0);
    readEnd_ = std::exchange(other.readEnd_, 0);
    pending_ = std::exchange(other.pending_, 0);
    longLine_ = std::move(other.longLine_);
    written_ = std::exchange(other.written_, false);
    endReached_ = std::exchange(other.endReached_, false);
    collected_ = std::exchange(other.collected_, nullptr);
  }
  return *this;
}

File::~File() { close(); }

void File::open(const std::string& path, unsigned mode) {
  close();
  const int fd = openLocked(path, mode);
  // Cut only once the lock is ours, so a file another opener holds is never emptied.
  const bool cut = mode & (CreateAlways | TruncateExisting);
  if (cut && ::ftruncate(fd, 0) != 0)
    fail(fd, "can't open file: " + path, errno);
  fd_ = fd;
  path_ = path;
  buffer_.resize(BufferSize);
  readPos_ = readEnd_ = pending_ = 0;
  written_ = cut;
  endReached_ = false;
}

void File::close() {
  if (collected_) {
    flush();
    collected_ = nullptr;
    pending_ = 0;
  }
  if (fd_ < 0)
    return;
  try {
    flush();
  } catch (const win32::win32_error&) {
    // close() never raises; a caller that must know flushes first.
  }
  dropReadAhead();
  const off_t position = written_ ? ::lseek(fd_, 0, SEEK_CUR) : -1;
  if (position >= 0 && ::ftruncate(fd_, position) != 0) {
    // Nothing to report: the bytes written are in place either way.
  }
  ::close(fd_);
  fd_ = -1;
  readPos_ = readEnd_ = pending_ = 0;
  written_ = false;
}

void File::dropReadAhead() {
  // Give back what was read ahead so the system position is the logical one.
  if (readEnd_ > readPos_ && fd_ >= 0)
    ::lseek(fd_, -static_cast<off_t>(readEnd_ - readPos_), SEEK_CUR);
  readPos_ = readEnd_ = 0;
}

void File::flush() {
  if (pending_ == 0)
    return;
  const std::size_t n = std::exchange(pending_, 0);
  writeRaw(buffer_.data(), n);
}

void File::sync() {
  flush();
  if (::fsync(fd_) != 0)
    throw win32::win32_error("can't write to file");
}

void File::writeRaw(const char* bytes, std::size_t n) {
  written_ = true;
  if (collected_) {
    collected_->append(bytes, n);
    return;
  }
  while (n > 0) {
    const ssize_t written = ::write(fd_, bytes, n);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      throw win32::win32_error("can't write to file");
    }
    if (written == 0) {
      errno = ENOSPC;
      throw win32::win32_error("can't write to file");
    }
    bytes += written;
    n -= static_cast<std::size_t>(written);
  }
}

std::int64_t File::seek(std::int64_t offset, Origin origin) {
  if (fd_ >= 0) {
    flush();
    // A relative move counts from the logical position, not from the read-ahead.
    if (origin == Current)
      offset -= static_cast<std::int64_t>(readEnd_ - readPos_);
    readPos_ = readEnd_ = 0;
  }
  const int whence = origin == Begin ? SEEK_SET : origin == Current ? SEEK_CUR : SEEK_END;
  const off_t position = ::lseek(fd_, offset, whence);
  if (position < 0)
    throw win32::win32_error("can't seek file pointer");
  return position;
}

void File::write(const void* bytes, std::size_t n) {
  if (fd_ < 0 && !collected_) {
    errno = EBADF;
    throw win32::win32_error("can't write to file");
  }
  dropReadAhead();
  const char* data = static_cast<const char*>(bytes);
  if (pending_ + n > buffer_.size()) {
    flush();
    if (n >= buffer_.size()) {
      writeRaw(data, n);
      return;
    }
  }
  std::memcpy(buffer_.data() + pending_, data, n);
  pending_ += n;
}

void File::writeText(std::string_view text) { write(text.data(), text.size()); }

void File::fillBuffer() {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got >= 0) {
      readPos_ = 0;
      readEnd_ = static_cast<std::size_t>(got);
      return;
    }
    if (errno != EINTR)
      throw win32::win32_error("can't read file");
  }
}

std::size_t File::read(void* buffer, std::size_t n) {
  if (fd_ < 0) {
    errno = EBADF;
    throw win32::win32_error("can't read file");
  }
  flush();
  char* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    if (readPos_ == readEnd_) {
      fillBuffer();
      if (readEnd_ == 0)
        break;
    }
    const std::size_t take = std::min(n - done, readEnd_ - readPos_);
    std::memcpy(out + done, buffer_.data() + readPos_, take);
    readPos_ += take;
    done += take;
  }
  return done;
}

void File::readLine(std::string& text) {
  if (fd_ < 0) {
    errno = EBADF;
    throw win32::win32_error("can't read file");
  }
  flush();
  for (;;) {
    if (readPos_ == readEnd_) {
      fillBuffer();
      if (readEnd_ == 0) {
        endReached_ = true;
        return;
      }
    }
    const char* begin = buffer_.data() + readPos_;
    const std::size_t available = readEnd_ - readPos_;
    const void* feed = std::memchr(begin, '\n', available);
    if (feed) {
      const std::size_t length = static_cast<const char*>(feed) - begin;
      text.append(begin, length);
      readPos_ += length + 1;
      return;
    }
    text.append(begin, available);
    readPos_ = readEnd_;
  }
}

std::string_view File::nextLine() {
  if (fd_ >= 0 && pending_ == 0 && readPos_ < readEnd_) {
    const char* const begin = buffer_.data() + readPos_;
    const std::size_t available = readEnd_ - readPos_;
    if (const void* feed = std::memchr(begin, '\n', available)) {
      const auto length = static_cast<std::size_t>(static_cast<const char*>(feed) - begin);
      readPos_ += length + 1;
      return std::string_view(begin, length);
    }
  }
  longLine_.clear();
  readLine(longLine_);
  return longLine_;
}

bool File::atEnd() {
  if (fd_ < 0) {
    errno = EBADF;
    throw win32::win32_error("can't read file");
  }
  flush();
  if (readPos_ == readEnd_)
    fillBuffer();
  return readPos_ == readEnd_;
}

std::int64_t File::size() {
  if (fd_ >= 0)
    flush();
  struct stat status;
  if (::fstat(fd_, &status) != 0)
    throw win32::win32_error("can't get file size");
  return status.st_size;
}

void File::setBeforeLock(std::function<void(const std::string&)> hook) {
  beforeLock() = std::move(hook);
}

void File::collectInto(std::string& bytes) {
  close();
  collected_ = &bytes;
  buffer_.resize(BufferSize);
  readPos_ = readEnd_ = pending_ = 0;
}

void File::replaceContent(std::string_view bytes) {
  if (fd_ < 0) {
    errno = EBADF;
    throw win32::win32_error("can't write to file");
  }
  flush();
  readPos_ = readEnd_ = 0;
  const auto length = static_cast<off_t>(bytes.size());
  // Where the file system cannot say ahead, the writes below find out themselves.
  if (const int code = ::posix_fallocate(fd_, 0, length);
      code != 0 && code != EOPNOTSUPP && code != EINVAL)
    throw win32::win32_error("can't write to file", code);
  if (::lseek(fd_, 0, SEEK_SET) < 0)
    throw win32::win32_error("can't seek file pointer");
  writeRaw(bytes.data(), bytes.size());
  if (::ftruncate(fd_, length) != 0)
    throw win32::win32_error("can't write to file");
  sync();
}

void File::copyOwnerAndMode(const File& other) {
  struct stat status {};
  if (fd_ < 0 || other.fd_ < 0 || ::fstat(other.fd_, &status) != 0)
    return;
  // Only root may give a file away; anyone else keeps the new file their own.
  if (::fchown(fd_, status.st_uid, status.st_gid) != 0 &&
      ::fchown(fd_, static_cast<uid_t>(-1), status.st_gid) != 0) {
    // Not permitted: the new file stays its writer's own, with the mode below.
  }
  ::fchmod(fd_, status.st_mode & 07777);
}

std::uint64_t File::linkCount() const {
  struct stat status {};
  if (fd_ < 0 || ::fstat(fd_, &status) != 0)
    return 1;
  return status.st_nlink;
}
