#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A library file held open without sharing: the open takes an exclusive
// advisory lock, so a second opener fails. Reads and writes are buffered, but
// the position that close() truncates at is always the caller's logical one.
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

  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  void open(const std::string& path, unsigned mode);
  // Cuts the file at the current position, then closes it. Never raises.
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
  std::string longLine_; // nextLine's line when it runs past the read-ahead
};
