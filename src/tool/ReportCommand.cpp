#include "Cp1251.h"
#include "DatabaseLoad.h"
#include "ExitCode.h"
#include "FolderLoad.h"
#include "Interaction.h"
#include "Storages.h"
#include "ToolCommands.h"
#include "Utf8Text.h"

#ifdef KORVELL_TOOL_REPORT
#include "OfficeDriver.h"
#include "ReceiptReport.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#endif

namespace {

#ifdef KORVELL_TOOL_REPORT

// The report's one message, in the terminal's UTF-8 instead of a box.
class ToolInteraction : public Interaction {
public:
  explicit ToolInteraction(std::string& err) : err_(err) {}
  void beginWait() override {}
  void endWait() override {}
  void showMessage(const std::string& text, const std::string&, Icon) override {
    err_ += utf8FromCp1251(text) + "\n";
  }

private:
  std::string& err_;
};

// A folder for the office's profile, gone with everything in it at the end of
// the run: an office of the tool's own never sees or changes the user's.
class ProfileFolder {
public:
  ProfileFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvell-tool-office-XXXXXX";
    if (::mkdtemp(pattern.data()))
      path_ = pattern;
  }
  ~ProfileFolder() {
    std::error_code ignored;
    if (!path_.empty())
      std::filesystem::remove_all(path_, ignored);
  }
  ProfileFolder(const ProfileFolder&) = delete;
  ProfileFolder& operator=(const ProfileFolder&) = delete;

  const std::string& path() const { return path_; }

private:
  std::string path_;
};

#endif

} // namespace

int runReport(const CommandLine& line, Libraries& libraries, std::string& /*out*/,
              std::string& err) {
  if (!line.has("--receipt") || !line.has("--pdf")) {
    err += "korvell-tool report: --receipt ID and --pdf FILE are both needed\n";
    return Usage;
  }
#ifndef KORVELL_TOOL_REPORT
  (void)libraries;
  err += "korvell-tool report: this build has no LibreOffice driver for the report\n";
  return Unavailable;
#else
  // Read as check reads: the report writes nothing into the folder.
  const int loaded = loadFolder(libraries, line.folder, LoadMode::Check, err);
  if (loaded != Success)
    return loaded;
  const std::string id = line.value("--receipt", "");
  ReceiptStorage& receipts = *libraries.receipts();
  const ReceiptRef receipt = receipts.lookupTyped(id);
  if (!receipt) {
    err += noReceiptText(id, receipts.path());
    return NoSuchReceipt;
  }
  ProfileFolder profile;
  if (profile.path().empty()) {
    err += "Не удалось создать временную папку для LibreOffice.\n";
    return ReportFailed;
  }
  OfficeDriver::Options options;
  options.hidden = true;
  options.profileFolder = profile.path();
  ToolInteraction interaction(err);
  // The window's template, from the program folder as the window finds it; a
  // database has none, so the one installed beside the tool serves.
  const std::string templateFolder = namesDatabase(line.folder) ? toolFolder() : line.folder;
  bool written = false;
  {
    OfficeDriver driver(std::move(options));
    written = ReceiptReport().runToPdf(receipt, templateFolder + "korvell.xls",
                                       line.value("--pdf", ""), driver, interaction);
  }
  return written ? Success : ReportFailed;
#endif
}
