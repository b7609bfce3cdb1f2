#pragma once

#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <osl/process.h>
#include <rtl/ustring.hxx>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace office {

// How long an office gets to answer after it was asked to start.
inline constexpr std::chrono::seconds StartTimeout{30};

// The soffice process one connection started. When an office already ran for
// this user, it handed the request over and ended at once; otherwise it is
// the office itself, and ending it ends that office and nothing else.
class StartedProcess {
public:
  explicit StartedProcess(oslProcess process) : process_(process) {}
  ~StartedProcess();
  StartedProcess(const StartedProcess&) = delete;
  StartedProcess& operator=(const StartedProcess&) = delete;

  // True once the process has ended with a failure: no office will come.
  bool failed() const;
  // False once it has ended, as it does when it handed the request over.
  bool running() const;
  // Ends the process and every process below it (soffice runs the office as
  // its child): asked first, forced after a grace time. Raises nothing.
  void end() noexcept;

private:
  oslProcess process_;
};

struct Connection {
  css::uno::Reference<css::uno::XComponentContext> context;
  std::unique_ptr<StartedProcess> started;
};

// The component context of the user's running office, started when none runs.
// Unlike cppu::bootstrap this gives up after the timeout instead of waiting
// forever for an office that hangs on start, and then ends the process it
// started (AutomationError, timeout). Calls whileWaiting between its tries, so
// a window can keep drawing itself. Raises AutomationError (invalid pointer)
// when no office can be started or reached. With a profile folder the office
// is one of its own, headless, whatever else runs for the user.
Connection connect(std::chrono::milliseconds timeout = StartTimeout,
                   const std::function<void()>& whileWaiting = {},
                   const std::string& profileFolder = {});

// Texts cross the UNO boundary here: the program's code page 1251 bytes one
// way, UTF-16 the other (characters 1251 lacks become '?').
rtl::OUString fromCp1251(const std::string& bytes);
std::string toCp1251(const rtl::OUString& text);

// The file URL of a path in the file system's own bytes (UTF-8), made
// absolute against the working folder.
rtl::OUString fileUrl(const std::string& path);

} // namespace office
