/*
 * Constructors store only message and code; what() joins them with the system's reason and caches
 * the result.
 */
#include "win32_error.h"

#include <cerrno>
#include <cstring>

namespace win32 {

// Reads errno now, so nothing that changes it may run first.
win32_error::win32_error(const std::string& message) : win32_error(message, errno) {}

win32_error::win32_error(const std::string& message, int code)
    : std::logic_error(message), code_(code) {}

const char* win32_error::what() const noexcept {
  if (composed_.empty()) {
    try {
      std::string text = std::logic_error::what();
      text += ", because: ";
      char buffer[256];
      // The GNU strerror_r returns the text, which may or may not live in buffer.
      const char* reason = strerror_r(code_, buffer, sizeof buffer);
      // Code 9999 yields "Unknown error 9999"; matching 13 characters drops the number.
      if (reason && *reason && std::strncmp(reason, "Unknown error", 13) != 0)
        (text += reason) += '\n';
      else
        text += "Unknown error\n";
      // Assigned only when complete, so after a throw the next call retries.
      composed_ = std::move(text);
    } catch (...) {
      return std::logic_error::what();
    }
  }
  return composed_.c_str();
}

} // namespace win32
