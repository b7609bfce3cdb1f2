#pragma once

#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

#include <chrono>
#include <string>

namespace office {

// How long an office gets to answer after it was asked to start.
inline constexpr std::chrono::seconds StartTimeout{30};

// The component context of the user's running office, started when none runs.
// Unlike cppu::bootstrap this gives up after the timeout instead of waiting
// forever for an office that crashed on start. Raises AutomationError
// (invalid pointer) when no office can be started or reached.
css::uno::Reference<css::uno::XComponentContext>
connect(std::chrono::milliseconds timeout = StartTimeout);

// Texts cross the UNO boundary here: the program's code page 1251 bytes one
// way, UTF-16 the other (characters 1251 lacks become '?').
rtl::OUString fromCp1251(const std::string& bytes);
std::string toCp1251(const rtl::OUString& text);

// The file URL of a path in the file system's own bytes (UTF-8), made
// absolute against the working folder.
rtl::OUString fileUrl(const std::string& path);

} // namespace office
