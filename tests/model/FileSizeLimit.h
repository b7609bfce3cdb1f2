#pragma once

#include <csignal>
#include <sys/resource.h>

// While it lives, no file this process writes grows past the limit: any user
// may set it, so a test can fail a save without root. SIGXFSZ is ignored
// meanwhile, so the write past the limit fails with EFBIG instead.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) : previousHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    rlimit limited = before_;
    limited.rlim_cur = bytes;
    set_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool set() const { return set_; }

private:
  rlimit before_{};
  void (*previousHandler_)(int);
  bool set_ = false;
};
