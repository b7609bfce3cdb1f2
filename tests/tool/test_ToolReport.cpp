/*
 * Runs the tool's report command through the shell on a small program folder and reads the
 * resulting PDF back as text with pdftotext. The fixture saves a template and a receipt of one
 * material before each test. Program folder, temporary folder and error output lie side by side
 * under one root, so each can be checked alone: the first must stay as it was, the second must end
 * up empty.
 */
#include "Cp1251.h"
#include "Libraries.h"
#include "ModelTestSupport.h"
#include "Storages.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

// korvell-tool report as a script runs it on a server: no display, no office
// of the user's, a program folder it only reads.
namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int code = -1;
  std::string err;
};

std::string quoted(const std::string& arg) {
  std::string text = "'";
  for (const char c : arg)
    text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

// Reads every entry as a file, so it suits a folder without subfolders, as the fixture's program
// folder is.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] = readBytes(entry.path().string());
  return files;
}

class ToolReportTest : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(program());
    fs::create_directories(scratch());
    fs::copy_file(KORVELL_TEMPLATE_XLS, program() / "korvell.xls");
    Libraries libraries;
    libraries.load(program().string() + "/");
    const std::string gravel = libraries.materials()->create(cp1251("Щебень гранитный 5-20"));
    Material& m = *libraries.materials()->lookupTyped(gravel);
    const Grading passing = {1, 1.5, 2, 2.5, 3, 4, 9, 48, 76, 96, 100};
    for (int i = 0; i < SieveCount; ++i)
      m.setPassing(i, passing[i]);
    receipt = libraries.receipts()->create(cp1251("Смесь А-20 для трассы"));
    Receipt& r = *libraries.receipts()->lookupTyped(receipt);
    // The material must be added before its share is set, as index 0 does not exist until then.
    // The share is given directly, so no optimization is needed before the report.
    r.addMaterial(gravel);
    r.setShare(0, 100);
    libraries.saveAndClose();
  }

  fs::path program() const { return folder.path() / "program"; }
  // The tool's temporary folder, where its office keeps a profile while it runs.
  fs::path scratch() const { return folder.path() / "tmp"; }

  // env changes the environment of the tool alone: it removes DISPLAY and points TMPDIR at the
  // scratch folder, leaving the test's own process as it was.
  ToolRun report(const fs::path& pdf) const {
    const std::string err = folder.file("err");
    const std::string command = "env -u DISPLAY TMPDIR=" + quoted(scratch().string()) + " " +
                                quoted(KORVELL_TOOL) + " report " + quoted(program().string()) +
                                " --receipt " + receipt + " --pdf " + quoted(pdf.string()) + " 2>" +
                                quoted(err);
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readBytes(err)};
  }

  TempFolder folder;
  std::string receipt;
};

// The dash sends the text to standard output, which the pipe reads until fread gives 0. If the
// pipe cannot be opened the answer is empty, and the searches in the test then fail.
std::string pdfText(const fs::path& pdf) {
  const std::string command = "pdftotext " + quoted(pdf.string()) + " -";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string text;
  char buffer[4096];
  for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
    text.append(buffer, n);
  return text;
}

} // namespace

TEST_F(ToolReportTest, WritesAReadablePdfAndLeavesTheFolderAsItWas) {
  const auto before = snapshot(program());
  const fs::path pdf = folder.path() / "отчёт.pdf";
  const ToolRun run = report(pdf);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string text = pdfText(pdf);
  EXPECT_NE(text.find("Смесь А-20 для трассы"), std::string::npos) << text;
  EXPECT_NE(text.find("Щебень гранитный 5-20"), std::string::npos) << text;
  EXPECT_EQ(snapshot(program()), before);
  // The office's own profile went with it.
  EXPECT_TRUE(fs::is_empty(scratch()));
}

TEST_F(ToolReportTest, APdfThatCannotBeWrittenIsOneMessageAndNoFile) {
  // korvell.xls is a regular file, so no path below it can be created, whatever rights the user
  // running the test has.
  const fs::path pdf = program() / "korvell.xls" / "отчёт.pdf";
  const ToolRun run = report(pdf);
  EXPECT_EQ(run.code, 6);
  EXPECT_EQ(run.err.find("Oops - hit an error!"), 0u) << run.err;
  // The search starts at 1 to pass over the message that begins the output, so any further one
  // would be found.
  EXPECT_EQ(run.err.find("Oops", 1), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Файл PDF не записан: " + pdf.string()), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_TRUE(fs::is_empty(scratch()));
}
