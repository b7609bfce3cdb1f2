#pragma once

#include <stdexcept>
#include <string>

namespace win32 {

// A failed system call: the operation's text plus the system's error code,
// captured when the exception is made and turned into words on first what().
class win32_error : public std::logic_error {
public:
  explicit win32_error(const std::string& message);
  win32_error(const std::string& message, int code);

  int code() const noexcept { return code_; }
  const char* what() const noexcept override;

private:
  int code_;
  mutable std::string composed_;
};

} // namespace win32
