#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A library file held open without sharing: an open for writing takes an
// exclusive advisory lock, so a second opener fails; an open for reading alone
// takes a shared one, which other readers share and a writer is refused. Reads and writes are
// buffered, but the position that close() truncates at is always the caller's logical one. Only
// regular files open: a pipe or a device as a library would hang the reads. The lock is always on
// the file the path names when open returns.
class File {
public:
  enum Mode : unsigned {
    Read = 0x1,
    Write = 0x2,
    CreateNew = 0x20,
    CreateAlways = 0x40,
    OpenExisting = 0x80,
    OpenAlways = 0x100,
    TruncateExisting = 0x200,
  };
  enum Origin { Begin, Current, End };
  // The code of the error open raises for a path that names no regular file.
  static constexpr int NotRegularFile = EINVAL;

  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // CreateNew follows no symbolic link: a planted link is a clash like a file.
  void open(const std::string& path, unsigned mode);
  // Cuts the file at the current position, then closes it. Never raises. A
  // file this File never wrote is not cut: whatever ended its reading (an
  // error, no memory), closing it loses nothing.
  void close();
  bool isOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  std::int64_t seek(std::int64_t offset, Origin origin);
  void write(const void* bytes, std::size_t n);
  std::size_t read(void* buffer, std::size_t n);
  std::int64_t size();
  void writeText(std::string_view text);
  // Appends the bytes up to the next line feed (not included); nothing at the end of the file.
  void readLine(std::string& text);
  // The next line without its line feed, valid until the next read of the
  // file: straight from the read-ahead when the whole line is there.
  std::string_view nextLine();
  // Whether the logical position is at the end of the file (reads ahead to know).
  bool atEnd();
  // Whether a line read since clearEndReached() ran into the end of the file
  // instead of a line feed: every line the program writes ends in one, so a
  // record read so was cut short.
  bool endReached() const { return endReached_; }
  void clearEndReached() { endReached_ = false; }

  // Replaces the whole content by bytes in place, for a library whose folder
  // takes no new file or that has other names. The room is claimed before the
  // first old byte is overwritten, so a full disk leaves the old content.
  void replaceContent(std::string_view bytes);
  // Makes this File one that keeps what is written in bytes instead of a file,
  // for a library whose new content must be whole before it replaces the old.
  void collectInto(std::string& bytes);
  // Gives this file the owner (where permitted) and permission bits of other.
  void copyOwnerAndMode(const File& other);
  // How many names the file has: more than one and a new file renamed over
  // this name would part it from the others.
  std::uint64_t linkCount() const;

  // Test seam: called with the path between the system's open and the lock,
  // where another copy's save may rename a new file over the name.
  static void setBeforeLock(std::function<void(const std::string&)> hook);

  // Hands buffered bytes to the system; sync() also waits until they are on disk.
  void flush();
  void sync();

private:
  void dropReadAhead();
  void fillBuffer();
  void writeRaw(const char* bytes, std::size_t n);

  int fd_ = -1;
  std::string path_;
  std::vector<char> buffer_;
  // Reading: buffer_[readPos_, readEnd_) is read ahead of the logical position.
  std::size_t readPos_ = 0;
  std::size_t readEnd_ = 0;
  // Writing: buffer_[0, pending_) waits to be written at the logical position.
  std::size_t pending_ = 0;
  bool written_ = false;
  std::string* collected_ = nullptr; // collectInto's bytes
  bool endReached_ = false;
  std::string longLine_; // nextLine's line when it runs past the read-ahead
};
