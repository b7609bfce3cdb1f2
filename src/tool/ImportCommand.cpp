#include "DatabaseLoad.h"
#include "ExitCode.h"
#include "FolderLoad.h"
#include "ToolCommands.h"
#include "Utf8Text.h"

#ifdef KORVELL_TOOL_CSV
#include "Cp1251.h"
#include "ImportMessages.h"
#include "JsonPieces.h"
#include "MaterialImport.h"
#include "NumberText.h"
#include "Storages.h"
#include "TableFile.h"

#include <optional>

namespace {

struct ImportOptions {
  bool json = false;
  bool write = false;
  std::optional<TableLayout> layout;
  std::optional<SieveValues> values;
};

// The options as given, or a wrong line said in err.
std::optional<ImportOptions> importOptions(const CommandLine& line, std::string& err) {
  ImportOptions options;
  const std::string format = line.value("--format", "text");
  const std::string layout = line.value("--layout", "");
  if (format != "text" && format != "json") {
    err += "korvell-tool import: --format is text or json\n";
    return std::nullopt;
  }
  if (!layout.empty() && layout != "rows" && layout != "columns") {
    err += "korvell-tool import: --layout is rows or columns\n";
    return std::nullopt;
  }
  if (line.has("--residues") && line.has("--passing")) {
    err += "korvell-tool import: --residues and --passing exclude each other\n";
    return std::nullopt;
  }
  options.json = format == "json";
  options.write = line.has("--write");
  if (!layout.empty())
    options.layout = layout == "rows" ? TableLayout::Rows : TableLayout::Columns;
  if (line.has("--residues"))
    options.values = SieveValues::Residues;
  if (line.has("--passing"))
    options.values = SieveValues::Passing;
  return options;
}

// The view the window's preview opens with, or the one the options ask for.
ImportView importView(const Table& table, const ImportOptions& options) {
  ImportView view;
  if (options.layout) {
    const auto headerRow = firstHeadingRow(orientedTable(table, *options.layout));
    if (!headerRow)
      throw ExchangeError(ExchangeError::Kind::NoMaterials);
    view = viewImport(table, *options.layout, *headerRow);
  } else {
    view = chooseImport(table);
  }
  if (options.values && *options.values != view.columns.values) {
    view.columns.values = *options.values;
    view.rows = mapMaterials(view.table, view.columns);
  }
  return view;
}

const char* layoutKey(TableLayout layout) {
  return layout == TableLayout::Rows ? "rows" : "columns";
}

std::string title(const ImportView& view, int column) {
  return columnTitle(view.table, column, view.columns.headerRow, view.layout);
}

// The field each taken column (or row) of the file gives, in the file's order.
std::vector<std::pair<std::string, int>> fieldsTaken(const MaterialColumns& columns) {
  std::vector<std::pair<std::string, int>> fields = {{"наименование", columns.name}};
  for (int i = 0; i < columns.series.count(); ++i)
    fields.emplace_back("сито " + columns.series.label(i), columns.sieveColumns()[i]);
  fields.insert(fields.end(), {{"цена", columns.price},
                               {"минеральный порошок", columns.mineralPowder},
                               {"истинная плотность", columns.trueDensity},
                               {"насыпная плотность", columns.bulkDensity},
                               {"удельная активность", columns.specificActivity}});
  return fields;
}

// The grading as the sheet gave it: on its own series when not the default.
std::span<const double> measuredValues(const MaterialValues& m) {
  return m.own ? m.own->first.passing() : std::span<const double>(m.passing);
}

void appendText(std::string& out, const ImportView& view) {
  const std::size_t header = view.table.fileRows[view.columns.headerRow];
  out += "Расположение: " + layoutText(view.layout) +
         "; заголовки: " + lineTitle(header, view.layout) + "\n";
  out += std::string("Значения по ситам: ") +
         (view.columns.values == SieveValues::Passing ? "проход, %" : "частные остатки, %") + "\n";
  out += view.layout == TableLayout::Rows ? "Столбцы:\n" : "Строки:\n";
  for (const auto& [field, column] : fieldsTaken(view.columns))
    if (column >= 0)
      out += "  " + field + ": «" + title(view, column) + "»\n";
  out += "Материалов к импорту: " + std::to_string(view.rows.materials.size()) + "\n";
  for (std::size_t k = 0; k < view.rows.materials.size(); ++k) {
    const MaterialValues& m = view.rows.materials[k];
    out +=
        lineTitle(view.rows.fileRows[k], view.layout) + ": " + utf8FromCp1251(m.name) + "; проход";
    for (const double passing : measuredValues(m))
      out += " " + shortestText(passing);
    out += "; цена " + shortestText(m.pricePerTonne) + "; мин. порошок " +
           (m.mineralPowder ? "да" : "нет") + "; плотность " + shortestText(m.trueDensity) + " / " +
           shortestText(m.bulkDensity) + "; активность " + shortestText(m.specificActivity) + "\n";
  }
  out += "Не принято: " + std::to_string(view.rows.refused.size()) + "\n";
  for (const RowRefusal& refusal : view.rows.refused)
    out += refusalText(refusal, view.table, view.layout, view.columns.headerRow) + "\n";
}

void appendJson(std::string& out, const ImportView& view) {
  out += "{\"layout\": \"";
  out += layoutKey(view.layout);
  out += "\", \"headerLine\": ";
  out += std::to_string(view.table.fileRows[view.columns.headerRow]);
  out += ", \"values\": ";
  out += view.columns.values == SieveValues::Passing ? "\"passing\"" : "\"residues\"";
  // A sheet on another series says which; the default's output stays as it was.
  if (!view.columns.series.isDefault()) {
    appendKey(out, "sieves");
    appendNumbers(out, view.columns.series.sizes());
  }
  appendKey(out, "materials");
  out += '[';
  for (std::size_t k = 0; k < view.rows.materials.size(); ++k) {
    const MaterialValues& m = view.rows.materials[k];
    out += k ? ",\n  {\"line\": " : "\n  {\"line\": ";
    out += std::to_string(view.rows.fileRows[k]);
    appendKey(out, "name");
    appendJsonString(out, m.name);
    appendMaterialValues(out, m, m.own ? measuredValues(m) : std::span<const double>());
    out += '}';
  }
  out += "]";
  appendKey(out, "refused");
  out += '[';
  for (std::size_t k = 0; k < view.rows.refused.size(); ++k) {
    const RowRefusal& refusal = view.rows.refused[k];
    out += k ? ",\n  {\"row\": " : "\n  {\"row\": ";
    out += std::to_string(refusal.fileRow);
    appendKey(out, "reason");
    appendJsonUtf8(out, refusalText(refusal, view.table, view.layout, view.columns.headerRow));
    out += '}';
  }
  out += "]}\n";
}

// Adds the materials and saves the program's way: all libraries or none.
int addAndSave(Libraries& libraries, const ImportView& view, bool toDatabase, std::string& err) {
  addMaterials(*libraries.materials(), view.rows.materials);
  if (toDatabase) {
    const int saved = saveToDatabase(libraries, err);
    if (saved == Success)
      err += "Импортировано материалов: " + std::to_string(view.rows.materials.size()) + "\n";
    return saved;
  }
  const std::vector<LibraryProblem> problems = libraries.save();
  for (const LibraryProblem& problem : problems)
    err += problemText(problem) + "\n";
  if (!problems.empty())
    return NotSaved;
  err += "Импортировано материалов: " + std::to_string(view.rows.materials.size()) + "\n";
  return Success;
}

} // namespace

// The window's import preview as text or JSON, and with --write the import itself.
int runImport(const CommandLine& line, Libraries& libraries, std::string& out, std::string& err) {
  const auto options = importOptions(line, err);
  if (!options)
    return Usage;
  // Without --write nothing may change on disk, not even a copy of a damaged file.
  const LoadMode mode = options->write ? LoadMode::Edit : LoadMode::Check;
  const int loaded = loadFolder(libraries, line.folder, mode, err);
  if (loaded == InUse && options->write)
    err += "Ничего не записано: библиотеки этой папки открыты запущенной копией программы.\n";
  if (loaded != Success)
    return loaded;
  for (const DataLoss& loss : libraries.dataLosses())
    err += lossText(loss, mode) + "\n";
  const bool toDatabase = options->write && namesDatabase(line.folder);
  if (toDatabase) {
    if (const int refused = refuseDatabaseWrite(libraries, err); refused != Success)
      return refused;
  }

  const std::string fileName = printableText(line.file);
  ImportView view;
  try {
    view = importView(readTableFile(line.file).table, *options);
  } catch (const ExchangeError& error) {
    err += tableErrorText(error, fileName) + "\n";
    return NoTable;
  }
  if (options->json)
    appendJson(out, view);
  else
    appendText(out, view);
  if (options->write && !view.rows.materials.empty()) {
    if (const int saved = addAndSave(libraries, view, toDatabase, err); saved != Success)
      return saved;
  }
  return view.rows.refused.empty() ? Success : RowsRefused;
}

#else

int runImport(const CommandLine&, Libraries&, std::string&, std::string& err) {
  err += "korvell-tool import: the import is not available in this build\n";
  return Unavailable;
}

#endif
