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

#include "Cp1251.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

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
    // A write to the pipe of an office that has just gone would otherwise end
    // this process by SIGPIPE, and the program with everything not yet saved;
    // ignored, the write fails and the bridge reports the office as gone.
    std::signal(SIGPIPE, SIG_IGN);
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
oslProcess startOffice(const rtl::OUString& programUrl, const rtl::OUString& pipe,
                       const std::string& profileFolder) {
  std::vector<rtl::OUString> args = {"--nologo", "--nodefault", "--norestore", "--nolockcheck",
                                     "--accept=pipe,name=" + pipe + ";urp;"};
  // An office is one per profile: with a profile of its own it cannot hand
  // the request to the user's, and headless it needs no display at all.
  if (!profileFolder.empty()) {
    args.push_back("--headless");
    args.push_back("-env:UserInstallation=" + fileUrl(profileFolder));
  }
  std::vector<rtl_uString*> argv;
  for (const rtl::OUString& arg : args)
    argv.push_back(arg.pData);
  // A display plugin set in the environment (gen, say) hangs an office with
  // no display, so it gets the headless one; its temporary files go into the
  // profile, to be removed with it whatever ends the office.
  rtl::OUString headlessPlugin = "SAL_USE_VCLPLUGIN=svp";
  rtl::OUString temporaryFolder =
      "TMPDIR=" + rtl::OStringToOUString(rtl::OString(profileFolder.data(), profileFolder.size()),
                                         osl_getThreadTextEncoding());
  rtl_uString* environment[] = {headlessPlugin.pData, temporaryFolder.pData};
  const sal_uInt32 environmentCount = profileFolder.empty() ? 0 : 2;
  osl::Security security;
  oslProcess process = nullptr;
  const rtl::OUString soffice = programUrl + "soffice";
  if (osl_executeProcess(soffice.pData, argv.data(), static_cast<sal_uInt32>(argv.size()),
                         osl_Process_DETACHED, security.getHandle(), nullptr, environment,
                         environmentCount, &process) != osl_Process_E_None)
    unreachable();
  return process;
}

// The process and all below it, parents before children, read from /proc.
std::vector<pid_t> processTree(pid_t root) {
  std::vector<std::pair<pid_t, pid_t>> parents; // pid, parent pid
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // "pid (command) state ppid ...": the command may hold blanks and parentheses.
    const auto close = line.rfind(')');
    if (close == std::string::npos)
      continue;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    if (rest >> state >> parent)
      parents.emplace_back(static_cast<pid_t>(std::stol(name)), parent);
  }
  std::vector<pid_t> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i)
    for (const auto& [pid, parent] : parents)
      if (parent == tree[i])
        tree.push_back(pid);
  return tree;
}

bool anyAlive(const std::vector<pid_t>& pids) {
  for (const pid_t pid : pids) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (std::getline(stat, line) && line.find(") Z") == std::string::npos)
      return true;
  }
  return false;
}

} // namespace

StartedProcess::~StartedProcess() { osl_freeProcessHandle(process_); }

bool StartedProcess::running() const {
  const TimeValue now{0, 0};
  return osl_joinProcessWithTimeout(process_, &now) != osl_Process_E_None;
}

bool StartedProcess::failed() const {
  const TimeValue now{0, 0};
  if (osl_joinProcessWithTimeout(process_, &now) != osl_Process_E_None)
    return false;
  oslProcessInfo info;
  info.Size = sizeof info;
  return osl_getProcessInfo(process_, osl_Process_EXITCODE, &info) == osl_Process_E_None &&
         info.Code != 0;
}

void StartedProcess::end() noexcept {
  try {
    oslProcessInfo info;
    info.Size = sizeof info;
    if (osl_getProcessInfo(process_, osl_Process_IDENTIFIER, &info) != osl_Process_E_None)
      return;
    const TimeValue now{0, 0};
    if (osl_joinProcessWithTimeout(process_, &now) == osl_Process_E_None)
      return; // handed over to an office that ran before: not ours to end
    // The office saves its profile on a polite request; one that hangs gets no second one.
    const std::vector<pid_t> tree = processTree(static_cast<pid_t>(info.Ident));
    for (const pid_t pid : tree)
      ::kill(pid, SIGTERM);
    const auto grace = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (anyAlive(tree) && std::chrono::steady_clock::now() < grace)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const pid_t pid : tree)
      if (anyAlive({pid}))
        ::kill(pid, SIGKILL);
  } catch (...) {
    // Reading /proc failed: the office stays, which is what happened before.
  }
}

namespace {

// One start of soffice and the wait for its pipe. Nothing when the process
// ended in failure or the bridge broke while it was being built: a request
// handed over to an office that was busy ending, or starting, is refused so.
std::optional<Connection> tryConnect(const rtl::OUString& programUrl,
                                     const uno::Reference<bridge::XUnoUrlResolver>& resolver,
                                     const std::string& profileFolder,
                                     std::chrono::steady_clock::time_point deadline,
                                     std::chrono::milliseconds timeout,
                                     const std::function<void()>& whileWaiting) {
  Connection connection;
  const rtl::OUString pipe = uniquePipeName();
  connection.started =
      std::make_unique<StartedProcess>(startOffice(programUrl, pipe, profileFolder));
  const rtl::OUString url = "uno:pipe,name=" + pipe + ";urp;StarOffice.ComponentContext";
  for (;;) {
    try {
      connection.context.set(resolver->resolve(url), uno::UNO_QUERY);
      if (connection.context.is())
        return connection;
    } catch (const connection::NoConnectException&) {
      if (!connection.started->failed()) {
        if (std::chrono::steady_clock::now() >= deadline) {
          connection.started->end();
          throw AutomationError(
              AutomationCode::Timeout, std::nullopt,
              cp1251("LibreOffice не ответил за ") +
                  std::to_string(
                      std::chrono::duration_cast<std::chrono::seconds>(timeout).count()) +
                  cp1251(" с после запуска и был остановлен."));
        }
        if (whileWaiting)
          whileWaiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
    } catch (const uno::RuntimeException&) {
      // The bridge went down while it was being built.
    }
    connection.started->end();
    return std::nullopt;
  }
}

} // namespace

Connection connect(std::chrono::milliseconds timeout, const std::function<void()>& whileWaiting,
                   const std::string& profileFolder) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // A refused start is tried again, a few times within the time limit, before
  // the user is told that no office can be reached.
  constexpr int Attempts = 3;
  try {
    const rtl::OUString programUrl = programFolderUrl();
    const uno::Reference<uno::XComponentContext> local = localContext(programUrl);
    const uno::Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(local);
    for (int attempt = 1; attempt <= Attempts; ++attempt) {
      if (auto connection =
              tryConnect(programUrl, resolver, profileFolder, deadline, timeout, whileWaiting))
        return std::move(*connection);
      if (std::chrono::steady_clock::now() >= deadline)
        break;
      if (whileWaiting)
        whileWaiting();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  } catch (const uno::Exception&) {
  }
  unreachable();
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
