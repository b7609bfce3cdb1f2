#include "ChangeJournal.h"

#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <string_view>
#include <unistd.h>

namespace {

constexpr std::string_view Header = "korvell-journal 1\n";

// One entry: a line of numbers, then the id, name and record bytes as they
// are (a record holds line feeds of its own), so sizes say where each ends.
std::string encoded(const ChangeJournal::Entry& entry) {
  const LibraryDatabase::Change& c = entry.change;
  std::string text = std::to_string(static_cast<int>(entry.op)) + " " +
                     std::to_string(static_cast<int>(c.kind)) + " " + std::to_string(c.revision) +
                     " " + std::to_string(c.id.size()) + " " + std::to_string(c.name.size()) +
                     " " + std::to_string(c.record.size()) + "\n";
  return text + c.id + c.name + c.record;
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0)
      throw std::runtime_error("запись журнала не удалась");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void syncAndClose(int fd, const std::string& path) {
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!synced)
    throw std::runtime_error("журнал " + path + " не записан на диск");
}

void writeFile(int fd, const std::string& path, std::string_view bytes) {
  try {
    writeAll(fd, bytes);
  } catch (...) {
    ::close(fd);
    throw;
  }
  syncAndClose(fd, path);
}

// The rename itself is on disk only once the folder that holds it is.
void syncFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  ::fsync(fd);
  ::close(fd);
}

std::string contentOf(const std::string& path) {
  std::string bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
      bytes.append(buffer, n);
    std::fclose(file);
  }
  return bytes;
}

bool decodeOne(std::string_view& rest, ChangeJournal::Entry& entry) {
  const std::size_t end = rest.find('\n');
  if (end == std::string_view::npos)
    return false;
  int op = 0, kind = 0;
  long long revision = 0;
  unsigned long long id = 0, name = 0, record = 0;
  const std::string line(rest.substr(0, end));
  if (std::sscanf(line.c_str(), "%d %d %lld %llu %llu %llu", &op, &kind, &revision, &id, &name,
                  &record) != 6 ||
      op < 0 || op > 1 || kind < 0 || kind > 2)
    return false;
  rest.remove_prefix(end + 1);
  if (rest.size() < id + name + record)
    return false;
  entry.op = static_cast<ChangeJournal::Entry::Op>(op);
  entry.change = {static_cast<LibraryKind>(kind), std::string(rest.substr(0, id)),
                  std::string(rest.substr(id, name)), std::string(rest.substr(id + name, record)),
                  revision};
  rest.remove_prefix(id + name + record);
  return true;
}

} // namespace

void ChangeJournal::append(const Entry& entry) {
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0)
    throw std::runtime_error("журнал " + path_ + " не открыт");
  // On disk before the edit counts as kept: the program may be killed next.
  writeFile(fd, path_, (::lseek(fd, 0, SEEK_END) == 0 ? std::string(Header) : std::string()) +
                           encoded(entry));
}

void ChangeJournal::rewrite(const std::vector<Entry>& entries) {
  if (entries.empty()) {
    clear();
    return;
  }
  std::string bytes(Header);
  for (const Entry& entry : entries)
    bytes += encoded(entry);
  const std::string temp = tempPath();
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    throw std::runtime_error("журнал " + temp + " не открыт");
  writeFile(fd, temp, bytes);
  if (::rename(temp.c_str(), path_.c_str()) != 0)
    throw std::runtime_error("журнал " + path_ + " не заменён");
  syncFolderOf(path_);
}

std::vector<ChangeJournal::Entry> ChangeJournal::read() const {
  const std::string bytes = contentOf(path_);
  std::string_view rest(bytes);
  std::vector<Entry> entries;
  if (rest.substr(0, Header.size()) != Header)
    return entries;
  rest.remove_prefix(Header.size());
  Entry entry;
  while (decodeOne(rest, entry))
    entries.push_back(std::move(entry));
  return entries;
}

void ChangeJournal::clear() {
  ::unlink(path_.c_str());
  ::unlink(tempPath().c_str());
}
