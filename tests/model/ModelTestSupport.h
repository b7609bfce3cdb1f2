#pragma once

#include "DocumentObserver.h"
#include "Storage.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// A fresh folder under the system's temporary folder, removed with its content.
class TempFolder {
public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvell-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// One announcement as an observer heard it.
struct Heard {
  std::string what; // "name" or "changed"
  std::string id;
  std::uint32_t flags = 0;
  std::int32_t index = 0;
  bool operator==(const Heard&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Heard& heard) {
  return out << heard.what << "(0x" << std::hex << heard.flags << std::dec << ", " << heard.index
             << ")";
}

class RecordingObserver : public DocumentObserver {
public:
  void nameChanged(const std::string& id) override { heard.push_back({"name", id, 0, 0}); }
  void changed(const std::string& id, std::uint32_t flags, std::int32_t index) override {
    heard.push_back({"changed", id, flags, index});
  }
  // The (flags, index) pairs of the changes heard, in order.
  std::vector<std::pair<std::uint32_t, std::int32_t>> changes() const {
    std::vector<std::pair<std::uint32_t, std::int32_t>> out;
    for (const Heard& h : heard)
      if (h.what == "changed")
        out.emplace_back(h.flags, h.index);
    return out;
  }
  std::vector<Heard> heard;
};

class RecordingStorageObserver : public StorageObserver {
public:
  void inserted(const DocRef& ref) override { log.push_back("inserted " + ref->id()); }
  void removed(const DocRef& ref) override { log.push_back("removed " + ref->id()); }
  void nameChanged(const DocRef& ref) override { log.push_back("name " + ref->id()); }
  std::vector<std::string> log;
};

using Change = std::pair<std::uint32_t, std::int32_t>;
using Changes = std::vector<Change>;
