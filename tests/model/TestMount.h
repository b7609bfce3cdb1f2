#pragma once

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <sys/mount.h>

// A mount over a test folder, undone when the test ends. Only root may mount.
class Mount {
public:
  Mount(const char* source, const std::string& target, const char* type, unsigned long flags,
        const char* options)
      : target_(target) {
    ok_ = ::mount(source, target.c_str(), type, flags, options) == 0;
    error_ = ok_ ? 0 : errno;
  }
  // A read-only view of the folder over itself, as a program folder on a read-only medium.
  static std::unique_ptr<Mount> readOnly(const std::string& folder) {
    auto bind = std::make_unique<Mount>(folder.c_str(), folder, nullptr, MS_BIND, nullptr);
    if (bind->ok_ &&
        ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      bind->error_ = errno;
      bind.reset();
    }
    return bind;
  }
  ~Mount() {
    if (ok_)
      ::umount2(target_.c_str(), MNT_DETACH);
  }
  bool ok() const { return ok_; }
  std::string failure() const { return std::strerror(error_); }

private:
  std::string target_;
  bool ok_ = false;
  int error_ = 0;
};
