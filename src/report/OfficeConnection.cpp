#include "OfficeConnection.h"

#include "AutomationError.h"

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <osl/file.hxx>
#include <osl/process.h>
#include <osl/security.hxx>
#include <osl/thread.h>
#include <rtl/bootstrap.hxx>
#include <rtl/string.hxx>

#include <atomic>
#include <cstdlib>
#include <thread>

using namespace css;

namespace office {

namespace {

[[noreturn]] void unreachable() { throw AutomationError(AutomationCode::InvalidPointer); }

rtl::OUString programFolderUrl() {
  const char* env = std::getenv("UNO_PATH");
  const std::string folder = env && *env ? env : KORVELL_OFFICE_PROGRAM;
  rtl::OUString url;
  if (osl::FileBase::getFileURLFromSystemPath(
          rtl::OStringToOUString(rtl::OString(folder.data(), folder.size()),
                                 osl_getThreadTextEncoding()),
          url) != osl::FileBase::E_None)
    unreachable();
  return url.endsWith("/") ? url : url + "/";
}

// The in-process side of UNO is made once and kept: a fresh one per report
// would be costly, and the office's own process is what comes and goes. It is
// never destroyed, since tearing it down among the exit-time destructors of
// the UNO libraries corrupts their heap.
uno::Reference<uno::XComponentContext> localContext(const rtl::OUString& programUrl) {
  static auto* context = new uno::Reference<uno::XComponentContext>;
  if (!context->is()) {
    rtl::Bootstrap::set("URE_BOOTSTRAP", rtl::Bootstrap::encode(programUrl + "fundamentalrc"));
    *context = cppu::defaultBootstrap_InitialComponentContext();
  }
  return *context;
}

rtl::OUString uniquePipeName() {
  static std::atomic<unsigned> counter{0};
  oslProcessInfo info;
  info.Size = sizeof info;
  osl_getProcessInfo(nullptr, osl_Process_IDENTIFIER, &info);
  return "korvell" + rtl::OUString::number(info.Ident) + "_" + rtl::OUString::number(++counter);
}

// Starts soffice accepting on the pipe; an office already running for this
// user takes the request over and the new process ends at once.
oslProcess startOffice(const rtl::OUString& programUrl, const rtl::OUString& pipe) {
  rtl::OUString args[] = {"--nologo", "--nodefault", "--norestore", "--nolockcheck",
                          "--accept=pipe,name=" + pipe + ";urp;"};
  rtl_uString* argv[std::size(args)];
  for (std::size_t i = 0; i < std::size(args); ++i)
    argv[i] = args[i].pData;
  osl::Security security;
  oslProcess process = nullptr;
  const rtl::OUString soffice = programUrl + "soffice";
  if (osl_executeProcess(soffice.pData, argv, std::size(args), osl_Process_DETACHED,
                         security.getHandle(), nullptr, nullptr, 0, &process) != osl_Process_E_None)
    unreachable();
  return process;
}

// True once the started process has ended with a failure: no office will come.
bool failedToStart(oslProcess process) {
  const TimeValue now{0, 0};
  if (osl_joinProcessWithTimeout(process, &now) != osl_Process_E_None)
    return false;
  oslProcessInfo info;
  info.Size = sizeof info;
  return osl_getProcessInfo(process, osl_Process_EXITCODE, &info) == osl_Process_E_None &&
         info.Code != 0;
}

} // namespace

uno::Reference<uno::XComponentContext> connect(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  try {
    const rtl::OUString programUrl = programFolderUrl();
    const uno::Reference<uno::XComponentContext> local = localContext(programUrl);
    const uno::Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(local);
    const rtl::OUString pipe = uniquePipeName();
    const oslProcess process = startOffice(programUrl, pipe);
    struct ProcessHandle {
      oslProcess handle;
      ~ProcessHandle() { osl_freeProcessHandle(handle); }
    } guard{process};
    const rtl::OUString url = "uno:pipe,name=" + pipe + ";urp;StarOffice.ComponentContext";
    for (;;) {
      try {
        uno::Reference<uno::XComponentContext> remote(resolver->resolve(url), uno::UNO_QUERY);
        if (!remote.is())
          unreachable();
        return remote;
      } catch (const connection::NoConnectException&) {
        if (failedToStart(process) || std::chrono::steady_clock::now() >= deadline)
          unreachable();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
  } catch (const uno::Exception&) {
    unreachable();
  }
}

rtl::OUString fromCp1251(const std::string& bytes) {
  return rtl::OStringToOUString(rtl::OString(bytes.data(), bytes.size()), RTL_TEXTENCODING_MS_1251);
}

std::string toCp1251(const rtl::OUString& text) {
  const rtl::OString bytes = rtl::OUStringToOString(text, RTL_TEXTENCODING_MS_1251);
  return std::string(bytes.getStr(), bytes.getLength());
}

rtl::OUString fileUrl(const std::string& path) {
  // A path is not one of the model's texts: it comes as the file system spells
  // it, UTF-8 here, so a program folder under a Cyrillic name is found.
  const rtl::OUString systemPath =
      rtl::OStringToOUString(rtl::OString(path.data(), path.size()), RTL_TEXTENCODING_UTF8);
  rtl::OUString url;
  if (osl::FileBase::getFileURLFromSystemPath(systemPath, url) != osl::FileBase::E_None)
    url = systemPath;
  rtl::OUString folder;
  osl_getProcessWorkingDir(&folder.pData);
  rtl::OUString absolute;
  if (osl::FileBase::getAbsoluteFileURL(folder, url, absolute) != osl::FileBase::E_None)
    return url;
  return absolute;
}

} // namespace office
