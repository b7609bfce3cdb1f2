#include "BenchLibraries.h"
#include "CompositionAnalysis.h"
#include "FormFactorCurve.h"
#include "Cp1251.h"
#include "FileSizeLimit.h"
#include "Interaction.h"
#include "JsonValue.h"
#include "Libraries.h"
#include "ModelTestSupport.h"
#include "OptimizeComposition.h"
#include "PivotTwiceReceipt.h"
#include "Storages.h"
#include "TargetCloseness.h"
#include "TargetGrading.h"
#include "TestMount.h"
#include "ToolProcess.h"

#ifdef KORVELL_TOOL_CSV
#include "CsvExport.h"
#endif

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string material(MaterialStorage& storage, const char* name, const Grading& passing,
                     double price) {
  const std::string id = storage.create(cp1251(name));
  Material& m = *storage.lookupTyped(id);
  for (int i = 0; i < SieveCount; ++i)
    m.setPassing(i, passing[i]);
  m.setPrice(price);
  return id;
}

std::string receipt(ReceiptStorage& storage, const char* name, const std::string& norm,
                    const std::vector<std::string>& materials, double formFactor = 0.8) {
  const std::string id = storage.create(cp1251(name));
  Receipt& r = *storage.lookupTyped(id);
  if (!norm.empty())
    r.setNorm(norm);
  for (const std::string& m : materials)
    r.addMaterial(m);
  r.setFormFactor(formFactor);
  return id;
}

// The sample's materials and norm, a receipt of each outcome the window knows
// and a name JSON must escape.
void writeSample(const std::string& folder) {
  Libraries libraries;
  libraries.load(folder);
  MaterialStorage& materials = *libraries.materials();
  const std::string gravel = material(materials, "Щебень \"гранитный\" \\ 5-20",
                                      {1, 1.5, 2, 2.5, 3, 4, 9, 48, 76, 96, 100}, 1450);
  const std::string screenings = material(materials, "Песок из отсевов дробления",
                                          {8, 12, 20, 32, 45, 62, 90, 100, 100, 100, 100}, 650);
  const std::string powder = material(materials, "Минеральный порошок МП-1",
                                      {75, 85, 95, 100, 100, 100, 100, 100, 100, 100, 100}, 2200);
  const std::string norm = libraries.norms()->create(cp1251("ГОСТ 9128-2013, тип А"));
  Norm& n = *libraries.norms()->lookupTyped(norm);
  const Grading lower = {4, 6, 10, 14, 20, 28, 40, 62, 75, 90, 100};
  const Grading upper = {10, 12, 16, 20, 28, 38, 50, 100, 100, 100, 100};
  for (int i = 0; i < SieveCount; ++i) {
    n.setUpper(i, upper[i]);
    n.setLower(i, lower[i]);
  }
  n.setRequirement(0, cp1251("не менее 2,5"));
  ReceiptStorage& receipts = *libraries.receipts();
  receipt(receipts, "Смесь А-20", norm, {gravel, screenings, powder});
  receipt(receipts, "Смесь узкая", norm, {gravel, screenings, powder}, 0.1);
  receipt(receipts, "Один щебень", norm, {gravel});
  receipt(receipts, "Без ГОСТа", {}, {gravel, powder});
  receipt(receipts, "Пустая", norm, {});
  libraries.saveAndClose();
}

// A receipt that only the fallback method solves, alone in its folder.
void writeFallbackSample(const std::string& folder) {
  Libraries libraries;
  libraries.load(folder);
  ReceiptStorage& receipts = *libraries.receipts();
  Receipt& rescued = *receipts.lookupTyped(receipts.create(cp1251("Смесь на резервном методе")));
  PivotTwiceReceipt::fill(rescued, *libraries.materials(), *libraries.norms());
  libraries.saveAndClose();
}

class ToolTest : public ::testing::Test {
protected:
  void SetUp() override { writeSample(dir()); }
  std::string dir() const { return folder.path().string() + "/"; }
  std::string path(const char* name) const { return folder.file(name); }
  TempFolder folder;
};

TEST(ToolHelp, EveryCommandHasItsHelp) {
  for (const std::string command : {"check", "export", "optimize", "analyze", "report", "import", "init"}) {
    const ToolRun run = runTool({command, "--help"});
    EXPECT_EQ(run.code, 0) << command;
    EXPECT_EQ(run.out.rfind("Usage: korvell-tool " + command, 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
  }
  const ToolRun overview = runTool({"--help"});
  EXPECT_EQ(overview.code, 0);
  for (const char* word : {"check", "export", "optimize", "report", "import", "Exit codes"})
    EXPECT_NE(overview.out.find(word), std::string::npos) << word;
  const ToolRun version = runTool({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "korvell-tool 1.0 (build 71)\n");
}

// Built without the office, the report is refused before the folder is read.
#ifdef KORVELL_TOOL_REPORT
constexpr int NoReceiptOrNoReport = 5;
#else
constexpr int NoReceiptOrNoReport = 69;
#endif

struct UsageCase {
  std::vector<std::string> args; // "DIR" stands for the sample's folder
  int code;
};

class ToolUsage : public ToolTest, public ::testing::WithParamInterface<UsageCase> {};

// A wrong line says so on standard error, prints nothing else and leaves the folder alone.
TEST_P(ToolUsage, IsRefusedOnStandardError) {
  std::vector<std::string> args = GetParam().args;
  for (std::string& arg : args)
    if (arg == "DIR")
      arg = dir();
  const auto before = snapshot(folder.path());
  const ToolRun run = runTool(args);
  EXPECT_EQ(run.code, GetParam().code) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err, "");
  EXPECT_EQ(snapshot(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ToolUsage,
    ::testing::Values(
        UsageCase{{}, 64}, UsageCase{{"bogus", "DIR"}, 64}, UsageCase{{"check"}, 64},
        UsageCase{{"check", "DIR", "--all"}, 64}, UsageCase{{"check", "DIR", "DIR"}, 64},
        UsageCase{{"export", "DIR"}, 64}, UsageCase{{"export", "DIR", "--kind", "sieves"}, 64},
        UsageCase{{"export", "DIR", "--kind=norms", "--format", "xml"}, 64},
        UsageCase{{"optimize", "DIR", "--format", "xml"}, 64},
        UsageCase{{"optimize", "DIR", "--all", "--receipt", "x"}, 64},
        UsageCase{{"optimize", "DIR", "--write=yes"}, 64},
        UsageCase{{"optimize", "DIR", "--receipt"}, 64},
        UsageCase{{"optimize", "DIR", "--receipt", "no-such-id", "--write"}, 5},
        UsageCase{{"analyze", "DIR"}, 64},
        UsageCase{{"analyze", "DIR", "--receipt", "a", "--receipt", "b"}, 64},
        UsageCase{{"analyze", "DIR", "--receipt", "x", "--format", "xml"}, 64},
        UsageCase{{"analyze", "DIR", "--receipt", "no-such-id"}, 5},
        UsageCase{{"tradeoff", "DIR"}, 64},
        UsageCase{{"tradeoff", "DIR", "--receipt", "x", "--format", "xml"}, 64},
        UsageCase{{"tradeoff", "DIR", "--receipt", "no-such-id"}, 5},
        UsageCase{{"report", "DIR", "--receipt", "x"}, 64},
        UsageCase{{"report", "DIR", "--receipt", "x", "--pdf", "x.pdf"}, NoReceiptOrNoReport},
        UsageCase{{"import", "DIR"}, 64}, UsageCase{{"import", "DIR", "t.csv", "more.csv"}, 64},
        UsageCase{{"import", "DIR", "t.csv", "--format", "xml"}, 64},
        UsageCase{{"import", "DIR", "t.csv", "--layout", "diagonal"}, 64},
        UsageCase{{"import", "DIR", "t.csv", "--residues", "--passing"}, 64}));

struct CheckCase {
  const char* name;
  void (*damage)(const fs::path& folder);
  int code;
  const char* says; // in standard output for 0 and 1, in standard error else
};

class ToolCheck : public ToolTest, public ::testing::WithParamInterface<CheckCase> {};

// Whatever the folder holds, a check writes nothing into it: not a copy, not
// an empty library, not a removal.
TEST_P(ToolCheck, ExitsByWhatALoadWouldDoAndWritesNothing) {
  GetParam().damage(folder.path());
  const auto before = snapshot(folder.path());
  const ToolRun run = runTool({"check", dir()});
  EXPECT_EQ(run.code, GetParam().code) << run.out << run.err;
  const std::string& text = GetParam().code <= 1 ? run.out : run.err;
  EXPECT_NE(text.find(GetParam().says), std::string::npos) << text;
  EXPECT_EQ(snapshot(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ToolCheck,
    ::testing::Values(
        CheckCase{"Whole", [](const fs::path&) {}, 0, "Загрузка ничего не потеряет."},
        CheckCase{"CutReceipts",
                  [](const fs::path& f) {
                    const std::string p = (f / ReceiptStorage::FileName).string();
                    const std::string bytes = readBytes(p);
                    writeBytes(p, bytes.substr(0, bytes.size() - 2));
                    writeBytes((f / "receipts.storage.saving-abc123").string(), "half");
                  },
                  1, "receipts.storage.bak-"},
        CheckCase{"MissingNorms", [](const fs::path& f) { fs::remove(f / NormStorage::FileName); },
                  1, "ссылок на отсутствующие материалы и ГОСТы удалено: 4"},
        CheckCase{"NoLibraries",
                  [](const fs::path& f) {
                    for (const auto& entry : fs::directory_iterator(f))
                      fs::remove(entry.path());
                  },
                  0, "документов 0"},
        CheckCase{"MaterialsAFolder",
                  [](const fs::path& f) {
                    fs::remove(f / MaterialStorage::FileName);
                    fs::create_directory(f / MaterialStorage::FileName);
                  },
                  2, "не является обычным файлом"},
        // The second record of an id ends the reading: a loss, as the program says it.
        CheckCase{"DuplicateId",
                  [](const fs::path& f) {
                    const std::string p = (f / MaterialStorage::FileName).string();
                    const std::string bytes = readBytes(p);
                    writeBytes(p, bytes + bytes.substr(0, bytes.find("\nmaterial\n") + 1));
                  },
                  1, "найден повторяющийся идентификатор документа "}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ToolTest, CheckOfAMissingFolderIsUnreadable) {
  const ToolRun run = runTool({"check", dir() + "missing"});
  EXPECT_EQ(run.code, 2);
  EXPECT_FALSE(fs::exists(dir() + "missing"));
}

// The program's copy holds the locks; the tool is told so and touches nothing.
TEST_F(ToolTest, AFolderTheProgramHoldsIsInUse) {
  const auto before = snapshot(folder.path());
  Libraries program;
  ASSERT_TRUE(program.load(dir()).empty());
  for (const std::vector<std::string>& args : {std::vector<std::string>{"check", dir()},
                                               {"export", dir(), "--kind", "materials"},
                                               {"optimize", dir(), "--write"},
                                               {"analyze", dir(), "--receipt", "x"}}) {
    const ToolRun run = runTool(args);
    EXPECT_EQ(run.code, 3) << args[0] << ": " << run.err;
    EXPECT_NE(run.err.find("открыта другой запущенной копией программы"), std::string::npos)
        << run.err;
  }
  EXPECT_NE(runTool({"optimize", dir(), "--write"}).err.find("Ничего не записано"),
            std::string::npos);
  program.close();
  EXPECT_EQ(snapshot(folder.path()), before);
}

// Names of any encoding come out escaped, never as raw bytes.
TEST_F(ToolTest, FolderAndReceiptNamesThatAreNoUtf8AreEscaped) {
  const ToolRun check = runTool({"check", dir() + "\xff\xfe"});
  EXPECT_EQ(check.code, 2);
  EXPECT_NE(check.err.find("\\xff\\xfe"), std::string::npos) << check.err;
  EXPECT_EQ(check.err.find("\xff"), std::string::npos);
  const ToolRun analyze = runTool({"analyze", dir(), "--receipt", "\xc0\x01"});
  EXPECT_EQ(analyze.code, 5);
  EXPECT_NE(analyze.err.find("Рецепт \\xc0\\x01 не найден"), std::string::npos) << analyze.err;
}

// A library folder a user may only read: every command that writes nothing
// works, taking shared locks; one that writes is refused as unreadable.
TEST_F(ToolTest, ReadOnlyFolderServesEveryCommandWithoutWrite) {
  std::unique_ptr<Mount> mount;
  if (::geteuid() == 0) {
    // Root writes through permissions: a read-only mount is what refuses it.
    mount = Mount::readOnly(folder.path().string());
    if (!mount)
      GTEST_SKIP() << "cannot mount the folder read-only";
  } else {
    for (const auto& entry : fs::directory_iterator(folder.path()))
      fs::permissions(entry.path(), fs::perms::owner_read);
    fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
  }
  const std::string table = (fs::temp_directory_path() / "korvell-tool-import.csv").string();
  writeBytes(table, "Имя;0,071;0,14\nПесок;4;12\n");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"check", dir()},
                                               {"export", dir(), "--kind", "receipts"},
                                               {"optimize", dir()},
                                               {"import", dir(), table}}) {
    const ToolRun run = runTool(args);
    EXPECT_EQ(run.code, 0) << args[0] << ": " << run.err;
  }
  EXPECT_EQ(runTool({"optimize", dir(), "--write"}).code, 2);
  EXPECT_EQ(runTool({"import", dir(), table, "--write"}).code, 2);
  fs::remove(table);
  mount.reset();
  fs::permissions(folder.path(), fs::perms::owner_all);
}

// A duplicate id is dropped by the first save; the next run has nothing to
// keep a copy of, so runs without a change leave no more copies.
TEST_F(ToolTest, OptimizeWriteKeepsOneCopyOfALibraryWithADuplicateId) {
  const std::string p = path(MaterialStorage::FileName);
  const std::string bytes = readBytes(p);
  writeBytes(p, bytes + bytes.substr(0, bytes.find("\nmaterial\n") + 1));
  for (int run = 0; run < 3; ++run)
    EXPECT_EQ(runTool({"optimize", dir(), "--write"}).code, 0);
  int copies = 0;
  for (const auto& entry : fs::directory_iterator(folder.path()))
    copies += entry.path().filename().string().find(".bak-") != std::string::npos;
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(runTool({"check", dir()}).code, 0);
}

std::string utf8(const std::string& text) { return utf8FromCp1251(text); }

// Every field as the model reads it, the numbers to the last bit.
TEST_F(ToolTest, JsonExportIsTheLibraryAsLoaded) {
  // Run first: a check holds the locks while it lives, as the program does.
  const ToolRun materials = runTool({"export", dir(), "--kind", "materials"});
  ASSERT_EQ(materials.code, 0) << materials.err;
  const ToolRun norms = runTool({"export", dir(), "--kind=norms"});
  const ToolRun receipts = runTool({"export", dir(), "--kind", "receipts"});
  Libraries libraries;
  ASSERT_TRUE(libraries.load(dir(), {}, LoadMode::Check).empty());
  const JsonValue m = JsonReader::parse(materials.out)["materials"];
  ASSERT_EQ(m.array().size(), 3u);
  std::size_t i = 0;
  for (const auto& [id, ref] : libraries.materials()->entries()) {
    const Material& expected = *libraries.materials()->lookupTyped(id);
    EXPECT_EQ(m[i]["id"].text(), id);
    EXPECT_EQ(m[i]["name"].text(), utf8(expected.name()));
    EXPECT_EQ(m[i]["price"].number(), expected.pricePerTonne());
    for (int s = 0; s < SieveCount; ++s)
      EXPECT_EQ(m[i]["passing"][s].number(), expected.passing()[s]);
    ++i;
  }
  const JsonValue n = JsonReader::parse(norms.out)["norms"];
  EXPECT_EQ(n[0]["requirements"][0].text(), "не менее 2,5");
  EXPECT_EQ(n[0]["upper"][6].number(), 50);
  const JsonValue r = JsonReader::parse(receipts.out)["receipts"];
  ASSERT_EQ(r.array().size(), 5u);
  i = 0;
  for (const auto& [id, ref] : libraries.receipts()->entries()) {
    const Receipt& expected = *libraries.receipts()->lookupTyped(id);
    EXPECT_EQ(r[i]["name"].text(), utf8(expected.name()));
    EXPECT_EQ(r[i]["price"].number(), expected.mixPrice());
    EXPECT_EQ(r[i]["norm"].isNull(), !expected.norm());
    ASSERT_EQ(r[i]["entries"].array().size(), expected.entries().size());
    for (int k = 0; k < expected.entryCount(); ++k) {
      EXPECT_EQ(r[i]["entries"][k]["material"].text(), expected.materialAt(k)->id());
      EXPECT_EQ(r[i]["entries"][k]["maxShare"].number(), expected.maxShareAt(k));
    }
    ++i;
  }
}

#ifdef KORVELL_TOOL_CSV
TEST_F(ToolTest, CsvExportIsTheWindowsExport) {
  const ToolRun run = runTool({"export", dir(), "--kind", "receipts", "--format", "csv"});
  EXPECT_EQ(run.code, 0) << run.err;
  Libraries libraries;
  ASSERT_TRUE(libraries.load(dir(), {}, LoadMode::Check).empty());
  EXPECT_EQ(run.out, exportCsv(*libraries.receipts()));
}
#endif

// What a message box of the window would have shown.
class RecordingInteraction : public Interaction {
public:
  void beginWait() override {}
  void endWait() override {}
  void showMessage(const std::string& text, const std::string&, Icon) override {
    messages.push_back(utf8FromCp1251(text));
  }
  std::vector<std::string> messages;
};

// The window's command on each receipt of the folder against the tool's
// output: the same shares to the last bit, the same message, the same price.
void expectTheWindowsResults(const std::string& folderPath, std::set<std::string>& statuses) {
  const auto before = snapshot(folderPath);
  const ToolRun run = runTool({"optimize", folderPath, "--all", "--format", "json"});
  ASSERT_EQ(run.code, 0) << run.err;
  const JsonValue results = JsonReader::parse(run.out)["receipts"];
  Libraries libraries;
  ASSERT_TRUE(libraries.load(folderPath, {}, LoadMode::Check).empty());
  ASSERT_EQ(results.array().size(), libraries.receipts()->entries().size());
  std::size_t i = 0;
  for (const auto& [id, ref] : libraries.receipts()->entries()) {
    Receipt& receipt = *libraries.receipts()->lookupTyped(id);
    const JsonValue& result = results[i++];
    ASSERT_EQ(result["id"].text(), id);
    EXPECT_EQ(result["priceBefore"].number(), receipt.mixPrice());
    RecordingInteraction window;
    optimizeComposition(receipt, window);
    const std::string status = result["status"].text();
    statuses.insert(std::get<bool>(result["fallback"].value) ? status + " by the fallback"
                                                             : status);
    ASSERT_EQ(result["shares"].array().size(), static_cast<std::size_t>(receipt.entryCount()));
    for (int k = 0; k < receipt.entryCount(); ++k)
      EXPECT_EQ(result["shares"][k].number(), receipt.shareAt(k)) << status << " " << k;
    EXPECT_EQ(result["priceAfter"].number(), receipt.mixPrice()) << status;
    ASSERT_LE(window.messages.size(), 1u);
    if (window.messages.empty()) {
      EXPECT_TRUE(result["message"].isNull()) << status;
    } else {
      EXPECT_EQ(result["message"].text(), window.messages[0]);
      EXPECT_NE(run.err.find(window.messages[0]), std::string::npos) << run.err;
    }
    if (status == "solved") {
      EXPECT_EQ(result["formFactor"].number(), receipt.formFactor());
    } else if (status == "widened") {
      EXPECT_GT(result["formFactor"].number(), receipt.formFactor());
    }
  }
  EXPECT_EQ(snapshot(folderPath), before) << "optimize without --write changed the folder";
}

TEST_F(ToolTest, OptimizeGivesTheWindowsSharesAndMessages) {
  TempFolder generated;
  const std::string other = generated.path().string() + "/";
  generateLibraries({other + MaterialStorage::FileName, other + NormStorage::FileName,
                     other + ReceiptStorage::FileName},
                    {200, 20, 150, 6});
  TempFolder rescued;
  const std::string third = rescued.path().string() + "/";
  writeFallbackSample(third);
  std::set<std::string> statuses;
  expectTheWindowsResults(dir(), statuses);
  expectTheWindowsResults(other, statuses);
  expectTheWindowsResults(third, statuses);
  EXPECT_EQ(statuses, (std::set<std::string>{"solved", "solved by the fallback", "widened",
                                             "no-solution", "no-norm", "empty"}));
}

TEST_F(ToolTest, OptimizeOfOneReceiptPrintsItsRow) {
  Libraries libraries;
  libraries.load(dir(), {}, LoadMode::Check);
  const std::string id = libraries.receipts()->entries().begin()->first;
  libraries.close();
  const ToolRun run = runTool({"optimize", dir(), "--receipt", id});
  EXPECT_EQ(run.code, 0) << run.err;
  // A header and one row; the prices with a point, never the locale's comma.
  ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << run.out;
  const std::string row = run.out.substr(run.out.find('\n') + 1);
  EXPECT_EQ(row.rfind(id, 0), 0u) << row;
  EXPECT_EQ(row.find(','), std::string::npos) << row;
}

TEST_F(ToolTest, OptimizeWriteSavesWhatItPrinted) {
  const ToolRun run = runTool({"optimize", dir(), "--write", "--format", "json"});
  ASSERT_EQ(run.code, 0) << run.err;
  const JsonValue results = JsonReader::parse(run.out)["receipts"];
  Libraries libraries;
  ASSERT_TRUE(libraries.load(dir(), {}, LoadMode::Check).empty());
  EXPECT_TRUE(libraries.dataLosses().empty());
  std::size_t i = 0;
  for (const auto& [id, ref] : libraries.receipts()->entries()) {
    const Receipt& receipt = *libraries.receipts()->lookupTyped(id);
    const JsonValue& result = results[i++];
    for (int k = 0; k < receipt.entryCount(); ++k)
      // The file keeps four decimals, as the window's save does.
      EXPECT_NEAR(result["shares"][k].number(), receipt.shareAt(k), 5e-5);
  }
  for (const auto& entry : fs::directory_iterator(folder.path()))
    EXPECT_EQ(entry.path().filename().string().find(".saving-"), std::string::npos);
}

TEST_F(ToolTest, OptimizeWriteThatCannotSaveReplacesNothing) {
  // The receipts the optimisation changes are the library that cannot be written.
  const auto receiptsBytes = std::filesystem::file_size(path(ReceiptStorage::FileName));
  const auto before = snapshot(folder.path());
  ToolRun run;
  {
    // Inherited by the tool: its new receipts file cannot grow past the limit.
    const FileSizeLimit limit(receiptsBytes / 2);
    ASSERT_TRUE(limit.set());
    run = runTool({"optimize", dir(), "--write"});
  }
  EXPECT_EQ(run.code, 4) << run.err;
  EXPECT_NE(run.err.find("не сохранена"), std::string::npos) << run.err;
  EXPECT_EQ(snapshot(folder.path()), before);
}

// The panel's own calls on each receipt of the folder as the program loads it,
// made before the tool runs: a load holds the locks while it lives.
std::vector<std::pair<std::string, CompositionAnalysis>> panelsAnalyses(const std::string& folder) {
  Libraries libraries;
  EXPECT_TRUE(libraries.load(folder, {}, LoadMode::Check).empty());
  std::vector<std::pair<std::string, CompositionAnalysis>> analyses;
  for (const auto& [id, ref] : libraries.receipts()->entries())
    analyses.emplace_back(
        id, analyzeComposition(analysisInput(*libraries.receipts()->lookupTyped(id))));
  return analyses;
}

// The sample holds a receipt of each outcome the panel words differently.
TEST_F(ToolTest, AnalyzePrintsThePanelsLines) {
  std::set<CompositionAnalysis::Status> statuses;
  for (const auto& [id, analysis] : panelsAnalyses(dir())) {
    statuses.insert(analysis.status);
    std::string lines;
    for (const std::string& line : analysisLines(analysis))
      lines += utf8(line) + "\n";
    const ToolRun run = runTool({"analyze", dir(), "--receipt", id});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, lines);
  }
  EXPECT_EQ(statuses.size(), 4u);
}

// Each documented key, with the panel's numbers to the last bit and its texts.
TEST_F(ToolTest, AnalyzeJsonHasTheDocumentedKeys) {
  using Status = CompositionAnalysis::Status;
  const auto same = [](const JsonValue& value, const std::optional<double>& expected) {
    return expected ? !value.isNull() && value.number() == *expected : value.isNull();
  };
  std::set<Status> seen;
  for (const auto& [id, a] : panelsAnalyses(dir())) {
    if (a.status != Status::Solved && a.status != Status::Impossible)
      continue;
    seen.insert(a.status);
    const ToolRun run = runTool({"analyze", dir(), "--receipt", id, "--format", "json"});
    ASSERT_EQ(run.code, 0) << run.err;
    const JsonValue json = JsonReader::parse(run.out);
    const bool solved = a.status == Status::Solved;
    EXPECT_EQ(json["status"].text(), solved ? "solved" : "impossible");
    EXPECT_EQ(json["formFactor"].number(), a.formFactor);
    EXPECT_TRUE(same(json["possibleFromFormFactor"], a.possibleFromFormFactor));
    ASSERT_EQ(json["materials"].array().size(), a.materials.size());
    for (std::size_t k = 0; k < a.materials.size(); ++k) {
      const JsonValue& m = json["materials"][k];
      EXPECT_EQ(m["id"].text(), a.materials[k].id);
      EXPECT_EQ(m["share"].number(), a.materials[k].share);
      EXPECT_TRUE(same(m["priceLow"], a.materials[k].priceLow));
      EXPECT_TRUE(same(m["priceHigh"], a.materials[k].priceHigh));
    }
    ASSERT_EQ(json["limits"].array().size(), a.limits.size());
    for (std::size_t k = 0; k < a.limits.size(); ++k)
      EXPECT_EQ(json["limits"][k]["saving"].number(), a.limits[k].saving);
    ASSERT_EQ(json["violations"].array().size(), a.violations.size());
    for (std::size_t k = 0; k < a.violations.size(); ++k) {
      EXPECT_EQ(json["violations"][k]["missing"].number(), a.violations[k].missing);
      EXPECT_EQ(json["violations"][k]["text"].text(),
                utf8(violationText(a, a.violations[k], false)));
    }
    // What each outcome is about is there, not only its key.
    EXPECT_FALSE((solved ? json["limits"] : json["violations"]).array().empty()) << run.out;
  }
  EXPECT_EQ(seen, (std::set<Status>{Status::Solved, Status::Impossible}));
}

// The window's curves of each receipt of the folder, and the ids of its
// receipts by name, worked out before the tool runs.
struct Tradeoffs {
  std::map<std::string, std::string> idOf; // UTF-8 name → id
  std::map<std::string, FormFactorCurve> curveOf;
  std::map<std::string, DeviationFront> middleFrontOf;
  std::map<std::string, Grading> mixOf;
};

Tradeoffs tradeoffs(const std::string& folder) {
  Libraries libraries;
  EXPECT_TRUE(libraries.load(folder, {}, LoadMode::Check).empty());
  Tradeoffs t;
  for (const auto& [id, ref] : libraries.receipts()->entries()) {
    const Receipt& r = *libraries.receipts()->lookupTyped(id);
    t.idOf[utf8FromCp1251(r.name())] = id;
    t.curveOf[id] = formFactorCurve(analysisInput(r));
    t.mixOf[id] = r.mixPassing();
    if (r.norm())
      t.middleFrontOf[id] = deviationFront(
          analysisInput(r), envelopeMiddle(r.norm()->lower(), r.norm()->upper()));
  }
  return t;
}

// Every number of a point to the last bit.
void expectPoint(const JsonValue& json, const CurvePoint& p, const char* at) {
  EXPECT_EQ(json[at].number(), p.at);
  EXPECT_EQ(json["cost"].number(), p.cost);
  ASSERT_EQ(json["shares"].array().size(), p.shares.size());
  for (std::size_t k = 0; k < p.shares.size(); ++k)
    EXPECT_EQ(json["shares"][k].number(), p.shares[k]);
}

void expectPoints(const JsonValue& json, const std::vector<CurvePoint>& points, const char* at) {
  ASSERT_EQ(json.array().size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i)
    expectPoint(json[i], points[i], at);
}

// The curve of each receipt as the window computes it, every number to the
// last bit: its corners, the points past 1, the knee and the receipt's point.
TEST_F(ToolTest, TradeoffJsonIsTheWindowsCurve) {
  const Tradeoffs t = tradeoffs(dir());
  std::set<std::string> statuses;
  for (const auto& [id, curve] : t.curveOf) {
    const ToolRun run = runTool({"tradeoff", dir(), "--receipt", id, "--format", "json"});
    ASSERT_EQ(run.code, 0) << run.err;
    const JsonValue json = JsonReader::parse(run.out);
    statuses.insert(json["status"].text());
    expectPoints(json["points"], curve.points, "formFactor");
    expectPoints(json["beyond"], curve.beyond, "formFactor");
    EXPECT_EQ(json["knee"].isNull(), !curve.knee);
    if (curve.knee)
      expectPoint(json["knee"], curve.points[*curve.knee], "formFactor");
    ASSERT_EQ(json["current"].isNull(), !curve.current);
    if (curve.current)
      expectPoint(json["current"], *curve.current, "formFactor");
  }
  EXPECT_EQ(statuses, (std::set<std::string>{"solved", "no-norm", "empty", "impossible"}));
  const FormFactorCurve& mix = t.curveOf.at(t.idOf.at("Смесь А-20"));
  EXPECT_GE(mix.points.size(), 3u);
  EXPECT_TRUE(mix.knee);
  const ToolRun text = runTool({"tradeoff", dir(), "--receipt", t.idOf.at("Смесь А-20")});
  EXPECT_EQ(text.code, 0);
  EXPECT_NE(text.out.find("Излом: формфактор "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Рецепт: формфактор 0.8000"), std::string::npos) << text.out;
}

// With a target: the front against the middle of the norm or another
// receipt's grading; a target value that is neither, or a receipt that is not
// there, is refused as the other commands refuse them.
TEST_F(ToolTest, TradeoffAgainstATarget) {
  const Tradeoffs t = tradeoffs(dir());
  const std::string mix = t.idOf.at("Смесь А-20");
  const ToolRun middle =
      runTool({"tradeoff", dir(), "--receipt", mix, "--target", "middle", "--format", "json"});
  ASSERT_EQ(middle.code, 0) << middle.err;
  const JsonValue json = JsonReader::parse(middle.out);
  const DeviationFront& front = t.middleFrontOf.at(mix);
  ASSERT_EQ(front.status, DeviationFront::Status::Solved);
  EXPECT_EQ(json["status"].text(), "solved");
  EXPECT_EQ(json["curve"].text(), "deviation");
  expectPoints(json["points"], front.points, "deviation");
  expectPoint(json["current"], *front.cheapest, "deviation");

  const std::string narrow = t.idOf.at("Смесь узкая");
  const ToolRun other = runTool({"tradeoff", dir(), "--receipt", mix, "--target",
                                 "receipt:" + narrow, "--format", "json"});
  ASSERT_EQ(other.code, 0) << other.err;
  const JsonValue target = JsonReader::parse(other.out)["target"];
  for (int s = 0; s < SieveCount; ++s)
    EXPECT_EQ(target[static_cast<std::size_t>(s)].number(), t.mixOf.at(narrow)[s]);

  EXPECT_EQ(runTool({"tradeoff", dir(), "--receipt", mix, "--target", "top"}).code, 64);
  EXPECT_EQ(runTool({"tradeoff", dir(), "--receipt", mix, "--target", "receipt:none"}).code, 5);
  const ToolRun text = runTool({"tradeoff", dir(), "--receipt", mix, "--target", "middle"});
  EXPECT_NE(text.out.find("Самая дешёвая смесь: отклонение "), std::string::npos) << text.out;
}

// A receipt's own target: exported with it, the front's target with --target
// own; the receipts without one export no such key.
TEST_F(ToolTest, AReceiptsOwnTargetIsExportedAndTaken) {
  const Grading own = {5, 8, 12, 17, 23, 31, 44, 70, 85, 95, 100};
  std::string mix;
  {
    Libraries libraries;
    ASSERT_TRUE(libraries.load(dir()).empty());
    for (const auto& [id, ref] : libraries.receipts()->entries()) {
      Receipt& r = *libraries.receipts()->lookupTyped(id);
      if (utf8FromCp1251(r.name()) == "Смесь А-20") {
        r.setTarget(own);
        mix = id;
      }
    }
    libraries.saveAndClose();
  }
  const JsonValue receipts =
      JsonReader::parse(runTool({"export", dir(), "--kind", "receipts"}).out)["receipts"];
  int withTarget = 0;
  for (const JsonValue& r : receipts.array()) {
    const auto& object = std::get<JsonValue::Object>(r.value);
    if (!object.count("target"))
      continue;
    ++withTarget;
    EXPECT_EQ(r["id"].text(), mix);
    for (int s = 0; s < SieveCount; ++s)
      EXPECT_EQ(r["target"][static_cast<std::size_t>(s)].number(), own[s]);
  }
  EXPECT_EQ(withTarget, 1);
  const ToolRun run =
      runTool({"tradeoff", dir(), "--receipt", mix, "--target", "own", "--format", "json"});
  ASSERT_EQ(run.code, 0) << run.err;
  const JsonValue target = JsonReader::parse(run.out)["target"];
  for (int s = 0; s < SieveCount; ++s)
    EXPECT_EQ(target[static_cast<std::size_t>(s)].number(), own[s]);
}

// A norm and a material on the newer standards' series: each document's values
// beside its own sieves, a receipt's mix on its norm's with the carried sieves
// marked, and the optimisation refused for a sieve no material reaches.
TEST_F(ToolTest, DocumentsOnAnotherSeriesExportTheirSieves) {
  const SieveSet& newer = standardSieveSets()[1].sieves;
  {
    Libraries libraries;
    ASSERT_TRUE(libraries.load(dir()).empty());
    for (const auto& [id, ref] : libraries.norms()->entries())
      libraries.norms()->lookupTyped(id)->setSieves(newer);
    for (const auto& [id, ref] : libraries.materials()->entries()) {
      Material& m = *libraries.materials()->lookupTyped(id);
      if (utf8FromCp1251(m.name()) == "Минеральный порошок МП-1")
        m.setSieves(newer);
    }
    libraries.saveAndClose();
  }
  const JsonValue export_ = JsonReader::parse(runTool({"export", dir(), "--kind=norms"}).out);
  EXPECT_EQ(export_["sieves"].array().size(), 11U); // the default series, as before
  const JsonValue norm = export_["norms"][0];
  ASSERT_EQ(norm["sieves"].array().size(), 13U);
  EXPECT_EQ(norm["sieves"][8].number(), 11.2);
  EXPECT_EQ(norm["lower"].array().size(), 13U);
  EXPECT_EQ(norm["upper"].array().size(), 13U);
  const JsonValue materials =
      JsonReader::parse(runTool({"export", dir(), "--kind", "materials"}).out)["materials"];
  for (const JsonValue& m : materials.array()) {
    const bool powder = m["name"].text() == "Минеральный порошок МП-1";
    EXPECT_EQ(m["sieves"].array().size(), powder ? 13U : 11U);
    EXPECT_EQ(m["passing"].array().size(), powder ? 13U : 11U);
  }
  const JsonValue receipts =
      JsonReader::parse(runTool({"export", dir(), "--kind", "receipts"}).out)["receipts"];
  for (const JsonValue& r : receipts.array()) {
    if (r["name"].text() != "Смесь А-20")
      continue;
    ASSERT_EQ(r["sieves"].array().size(), 13U);
    ASSERT_EQ(r["mixPassing"].array().size(), 13U);
    // No size of the GOST series is on the newer one: every sieve is carried.
    for (const JsonValue& flag : r["interpolated"].array())
      EXPECT_TRUE(std::get<bool>(flag.value));
  }
  const ToolRun run = runTool({"optimize", dir(), "--format", "json"});
  EXPECT_NE(run.out.find("\"no-grading\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("нет значения на сито 0.063 мм"), std::string::npos) << run.out;
  // Nor are the curves of the price against closeness worked out on a stand-in value.
  const std::string id = tradeoffs(dir()).idOf.at("Смесь А-20");
  for (const char* target : {"", "middle"}) {
    std::vector<std::string> args{"tradeoff", dir(), "--receipt", id, "--format", "json"};
    if (*target)
      args.insert(args.end(), {"--target", target});
    const ToolRun curve = runTool(args);
    EXPECT_EQ(curve.code, 0) << curve.err;
    EXPECT_EQ(JsonReader::parse(curve.out)["status"].text(), "no-grading") << curve.out;
    EXPECT_NE(curve.out.find("нет значения на сито 0.063 мм"), std::string::npos) << curve.out;
  }
}

#ifdef KORVELL_TOOL_CSV
// A lab's table beside the sample's folder: sieves as columns, one row refused.
class ToolImport : public ToolTest {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    writeBytes(table, cp1251("Протокол № 5;;;;\nНаименование;Проход 0,071 мм;0,14;40;Цена\n"
                             "Песок речной;4,2;12;100;430,5\nОтсев;;12;100;1e308\n"
                             "Щебень 5-20;0,5;1;100;1250\n"));
  }
  void TearDown() override { fs::remove(table); }
  const std::string table = (fs::temp_directory_path() / "korvell-import-test.csv").string();
};

// What the preview shows, as JSON: the layout, the materials with their
// values, the refused row with its reason; nothing written without --write.
TEST_F(ToolImport, PrintsThePreviewAndWritesNothing) {
  const auto before = snapshot(folder.path());
  const ToolRun run = runTool({"import", dir(), table, "--format", "json"});
  EXPECT_EQ(run.code, 8) << run.err;
  const JsonValue json = JsonReader::parse(run.out);
  EXPECT_EQ(json["layout"].text(), "rows");
  EXPECT_EQ(json["headerLine"].number(), 2);
  ASSERT_EQ(json["materials"].array().size(), 2u);
  const JsonValue& sand = json["materials"][0];
  EXPECT_EQ(sand["name"].text(), "Песок речной");
  EXPECT_EQ(sand["line"].number(), 3);
  EXPECT_EQ(sand["passing"][0].number(), 4.2);
  EXPECT_EQ(sand["passing"][1].number(), 12);
  EXPECT_EQ(sand["passing"][10].number(), 100);
  EXPECT_EQ(sand["price"].number(), 430.5);
  ASSERT_EQ(json["refused"].array().size(), 1u);
  EXPECT_EQ(json["refused"][0]["row"].number(), 4);
  EXPECT_NE(json["refused"][0]["reason"].text().find("больше допустимого 10000000"),
            std::string::npos);
  EXPECT_EQ(snapshot(folder.path()), before);

  const ToolRun text = runTool({"import", dir(), table, "--residues"});
  EXPECT_EQ(text.code, 8);
  EXPECT_NE(text.out.find("Значения по ситам: частные остатки, %"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Строка 3: сумма остатков больше 100"), std::string::npos) << text.out;
}

// --write adds the materials taken, the refused row still refused; a file
// that is no table writes nothing and exits 7; a folder in use, 3.
TEST_F(ToolImport, WriteAddsTheMaterialsTaken) {
  ASSERT_EQ(runTool({"import", dir(), table, "--write"}).code, 8);
  {
    Libraries libraries;
    ASSERT_TRUE(libraries.load(dir(), {}, LoadMode::Check).empty());
    std::multiset<std::string> names;
    for (const auto& [id, ref] : libraries.materials()->entries())
      names.insert(utf8(ref->name()));
    EXPECT_EQ(names.count("Песок речной"), 1u);
    EXPECT_EQ(names.count("Щебень 5-20"), 1u);
    EXPECT_EQ(names.count("Отсев"), 0u);
    EXPECT_EQ(names.size(), 5u);
  }
  const auto before = snapshot(folder.path());
  writeBytes(table, std::string("PK\x03\x04 no zip"));
  const ToolRun broken = runTool({"import", dir(), table, "--write"});
  EXPECT_EQ(broken.code, 7);
  EXPECT_NE(broken.err.find("Ничего не импортировано."), std::string::npos) << broken.err;
  writeBytes(table, "Имя;Цена\nПесок;1\n");
  EXPECT_EQ(runTool({"import", dir(), table, "--write"}).code, 7);
  EXPECT_EQ(runTool({"import", dir(), dir() + "missing.csv"}).code, 7);
  EXPECT_EQ(snapshot(folder.path()), before);

  writeBytes(table, "Имя;0,071\nПесок;1\n");
  Libraries program;
  ASSERT_TRUE(program.load(dir()).empty());
  const ToolRun held = runTool({"import", dir(), table, "--write"});
  EXPECT_EQ(held.code, 3);
  EXPECT_NE(held.err.find("Ничего не записано"), std::string::npos);
  program.close();
  ASSERT_EQ(runTool({"import", dir(), table, "--write", "--layout", "rows"}).code, 0);
}

// A sheet on another series: its sieves beside the values, written as measured
// on them with --write; headings giving a size twice import nothing (exit 7).
TEST_F(ToolImport, ASheetOnAnotherSeriesKeepsItsSieves) {
  writeBytes(table, cp1251("Наименование;4;8;11,2;16\nЩебень 8-11;3;20;90;100\n"));
  const ToolRun run = runTool({"import", dir(), table, "--format", "json"});
  ASSERT_EQ(run.code, 0) << run.err;
  const JsonValue json = JsonReader::parse(run.out);
  ASSERT_EQ(json["sieves"].array().size(), 4u);
  EXPECT_EQ(json["sieves"][2].number(), 11.2);
  EXPECT_EQ(json["materials"][0]["passing"][1].number(), 20);
  ASSERT_EQ(runTool({"import", dir(), table, "--write"}).code, 0);
  {
    Libraries libraries;
    ASSERT_TRUE(libraries.load(dir(), {}, LoadMode::Check).empty());
    int onFour = 0;
    for (const auto& [id, ref] : libraries.materials()->entries())
      onFour += static_cast<const Material*>(ref.get())->sieves().count() == 4;
    EXPECT_EQ(onFour, 1);
  }
  writeBytes(table, cp1251("Наименование;4;8;8\nЩебень;3;20;90\n"));
  const ToolRun twice = runTool({"import", dir(), table});
  EXPECT_EQ(twice.code, 7);
  EXPECT_NE(twice.err.find("в столбце D «8» сито 8 мм уже есть в столбце C «8»"), std::string::npos)
      << twice.err;
}
#endif

} // namespace

// A made-up envelope, the data file's fixture: one row the sample holds by
// name already and one it does not.
const char* const NormsFixture =
    "# проба\n"
    "ГОСТ 9128-2013, тип А;Проба, табл. 9;0-5;0-10;0-20;0-30;0-40;0-50;0-60;0-70;0-80;0-90;100\n"
    "Проба, тип 2;Проба, табл. 9;2-8;3-12;5-18;8-24;12-32;18-42;28-56;40-70;50-80;60-90;100;"
    "до 2,5 %\n";

TEST_F(ToolTest, InitAddsEachStandardNormOnceAndThenChangesNothing) {
  const std::string normsFile = folder.file("norms.csv");
  writeBytes(normsFile, NormsFixture);
  const std::vector<std::string> init = {"init", dir(), "--standard-norms", "--norms-file",
                                         normsFile};
  const ToolRun first = runTool(init);
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_NE(first.err.find("Добавлено норм из стандартов: 1"), std::string::npos) << first.err;
  {
    Libraries libraries;
    ASSERT_TRUE(libraries.load(dir(), {}, LoadMode::Check).empty());
    std::multiset<std::string> names;
    for (const auto& [id, ref] : libraries.norms()->entries())
      names.insert(utf8(ref->name()));
    EXPECT_EQ(names, (std::multiset<std::string>{"ГОСТ 9128-2013, тип А", "Проба, тип 2"}));
  }
  const auto before = snapshot(folder.path());
  const ToolRun second = runTool(init);
  EXPECT_EQ(second.code, 0);
  EXPECT_NE(second.err.find("Добавлено норм из стандартов: 0"), std::string::npos);
  EXPECT_EQ(snapshot(folder.path()), before);

  // A data file with a row that is no envelope writes nothing at all.
  writeBytes(normsFile, std::string(NormsFixture) + "Проба, тип 3;Проба;9-1;0;0;0;0;0;0;0;0;0;0\n");
  const auto withBadFile = snapshot(folder.path());
  const ToolRun bad = runTool(init);
  EXPECT_EQ(bad.code, 10);
  EXPECT_NE(bad.err.find("строка 4"), std::string::npos) << bad.err;
  EXPECT_EQ(snapshot(folder.path()), withBadFile);
  EXPECT_EQ(runTool({"init", dir(), "--standard-norms", "--norms-file", dir() + "none.csv"}).code,
            10);

  writeBytes(normsFile, NormsFixture);
  Libraries program;
  ASSERT_TRUE(program.load(dir()).empty());
  const ToolRun held = runTool(init);
  EXPECT_EQ(held.code, 3);
  EXPECT_NE(held.err.find("Ничего не записано"), std::string::npos);
}

// Without options init makes the missing libraries; the data file beside the
// built tool is read by default.
TEST(ToolInit, MakesTheMissingLibrariesAndReadsTheInstalledNorms) {
  const TempFolder empty;
  const std::string dir = empty.path().string() + "/";
  ASSERT_EQ(runTool({"init", dir}).code, 0);
  for (const char* name : {MaterialStorage::FileName, NormStorage::FileName, ReceiptStorage::FileName})
    EXPECT_TRUE(fs::exists(empty.file(name))) << name;
  const ToolRun installed = runTool({"init", dir, "--standard-norms"});
  EXPECT_EQ(installed.code, 0) << installed.err;
}
