#include "DatabaseCommands.h"
#include "DatabaseLoad.h"
#include "ExitCode.h"
#include "FolderLoad.h"
#include "ProgramVersion.h"
#include "ToolCommands.h"
#include "Utf8Text.h"

#include <algorithm>
#include <array>

namespace {

struct Option {
  const char* name;
  bool takesValue;
};

struct Subcommand {
  const char* name;
  int (*run)(const CommandLine&, Libraries&, std::string&, std::string&);
  std::vector<Option> options;
  const char* help;
  const char* fileArgument = nullptr; // the name of a second argument, for the help
};

const char* const Overview =
    "Usage: korvell-tool COMMAND DIR [OPTIONS]\n"
    "Works on the libraries of a Korvell program folder DIR (materials.storage,\n"
    "norms.storage, receipts.storage) without a window; DIR may also be a database's\n"
    "libpq connection string (postgresql://user@host/db or key=value). Nothing is written unless\n"
    "optimize --write, import --write or init is given; without it a folder that\n"
    "can only be read will do.\n"
    "\n"
    "Commands:\n"
    "  check     what a load of the folder would lose, writing nothing\n"
    "  export    one library as JSON or CSV on standard output\n"
    "  optimize  the window's optimisation of the composition of receipts\n"
    "  analyze   what the analysis panel shows for one receipt\n"
    "  report    a receipt's report as PDF, through LibreOffice without a display\n"
    "  import    the materials of a CSV, ODS or XLSX table, as the window's preview\n"
    "  db        init, push or pull the libraries of a PostgreSQL database\n"
    "  init      the folder's libraries where missing, and the standards' norms\n"
    "  tradeoff  a receipt's optimum cost against its form factor, or against the\n"
    "            deviation from a target grading\n"
    "\n"
    "korvell-tool COMMAND --help tells more; korvell-tool --version the version.\n"
    "Exit codes: 0 done, 1 check found a loss, 2 a library cannot be read, 3 the\n"
    "program holds the folder, 4 not saved, 5 no such receipt, 6 no report written,\n"
    "7 import: no table read, 8 import: rows refused, 9 a database's document was\n"
    "changed by another writer since it was read (nothing written), 10 init: the standard\n"
    "norms' data file cannot be read, 64 wrong command line, 69 not available in this build.\n";

const std::array<Subcommand, 8> Subcommands = {{
    {"check",
     runCheck,
     {},
     "Usage: korvell-tool check DIR\n"
     "Loads the three libraries of DIR exactly as the program does, but writes\n"
     "nothing: no copy of a damaged file, no file for a missing library. Prints each\n"
     "library's document count, what a load would drop and the name its copy would get.\n"
     "Exit: 0 nothing would be lost, 1 something would be, 2 the folder or a library\n"
     "cannot be read, 3 a running copy of the program holds the libraries.\n"},
    {"export",
     runExport,
     {{"--kind", true}, {"--format", true}},
     "Usage: korvell-tool export DIR --kind materials|norms|receipts [--format json|csv]\n"
     "Writes one library to standard output, in id order, as the program reads it.\n"
     "  --format json  (default) UTF-8 JSON, numbers at full precision, sieves finest first;\n"
     "                 each document's \"sieves\" (mm) are those of its passing, lower and\n"
     "                 upper, a receipt's its norm's, with \"interpolated\" true at a sieve\n"
     "                 where a material's value is carried from another series\n"
     "  --format csv   the window's CSV export\n"
     "Exit: 0 written, 2 unreadable, 3 in use, 64 wrong options, 69 format not built.\n"},
    {"optimize",
     runOptimize,
     {{"--receipt", true}, {"--all", false}, {"--write", false}, {"--format", true}},
     "Usage: korvell-tool optimize DIR [--receipt ID ... | --all] [--write] [--format text|json]\n"
     "Runs the window's optimisation of the composition on each receipt (all of them\n"
     "unless --receipt is given, which may repeat) and prints the receipt, the outcome,\n"
     "the form factor reached and the price before and after. The window's messages go\n"
     "to standard error in Russian.\n"
     "  --write        save the new shares the program's way (all libraries written,\n"
     "                 then renamed); refused while the program holds the folder\n"
     "  --format json  {\"receipts\": [{id, name, status, fallback, formFactor,\n"
     "                 priceBefore, priceAfter, shares, message}]}, numbers at full\n"
     "                 precision; fallback: the shares are GLPK's, the solver's own\n"
     "                 method having broken down\n"
     "Exit: 0 done, 2 unreadable, 3 in use, 4 not saved, 5 no such receipt, 64 wrong options.\n"},
    {"analyze",
     runAnalyze,
     {{"--receipt", true}, {"--format", true}},
     "Usage: korvell-tool analyze DIR --receipt ID [--format text|json]\n"
     "Prints what the window's analysis panel shows for the receipt, writing nothing:\n"
     "why it cannot be made, how near a mix comes and from which form factor it can;\n"
     "or the price range in which each material's share holds and what loosening\n"
     "each binding limit by 1 % saves.\n"
     "  --format text  (default) the panel's lines, UTF-8\n"
     "  --format json  {status, formFactor, cost, materials[], limits[], violations[],\n"
     "                 blocking[], possibleFromFormFactor, ...}, numbers at full precision\n"
     "Exit: 0 done, 2 unreadable, 3 in use, 5 no such receipt, 64 wrong options.\n"},
    {"report",
     runReport,
     {{"--receipt", true}, {"--pdf", true}},
     "Usage: korvell-tool report DIR --receipt ID --pdf FILE\n"
     "Fills the window's report template korvell.xls of DIR for the receipt in an\n"
     "office of the tool's own, headless with a fresh profile, and writes it as the\n"
     "PDF file FILE, replaced whole or not at all. Reads DIR as check does, writing\n"
     "nothing there; the report's one message goes to standard error.\n"
     "Exit: 0 written, 2 unreadable, 3 in use, 5 no such receipt, 6 not written (no\n"
     "office, a template it cannot use, a file it cannot write), 64 wrong options,\n"
     "69 built without LibreOffice.\n"},
    {"import",
     runImport,
     {{"--write", false},
      {"--format", true},
      {"--layout", true},
      {"--residues", false},
      {"--passing", false}},
     "Usage: korvell-tool import DIR FILE [--write] [--format text|json]\n"
     "                          [--layout rows|columns] [--residues|--passing]\n"
     "Reads the table FILE (CSV, ODS or XLSX, told by its bytes) as the window's import\n"
     "preview does and prints what it shows: the layout found, the columns (or rows)\n"
     "taken, each material with its values and each refused row with its reason.\n"
     "  --write        add the materials taken to DIR's materials, saved the program's\n"
     "                 way (all libraries written, then renamed); refused while the\n"
     "                 program holds the folder\n"
     "  --layout       materials in rows or in columns, instead of the one found\n"
     "  --residues     the sieve values are partial residues; --passing: passing\n"
     "  --format json  {\"layout\", \"headerLine\", \"materials\": [{\"line\", \"name\",\n"
     "                 \"passing\", \"price\", ...}], \"refused\": [{\"row\", \"reason\"}]}\n"
     "                 with \"sieves\" (mm) after \"values\" for a sheet on another\n"
     "                 series, whose \"passing\" is then on those sieves\n"
     "Exit: 0 every row taken, 8 rows refused (the others added with --write), 7 no\n"
     "table read (nothing written), 2 unreadable, 3 in use, 4 not saved, 64 wrong\n"
     "options, 69 built without the import.\n",
     "FILE"},
    {"init",
     runInit,
     {{"--standard-norms", false}, {"--norms-file", true}},
     "Usage: korvell-tool init DIR [--standard-norms [--norms-file FILE]]\n"
     "Makes the libraries of DIR that are missing, empty, as the program's first start\n"
     "does; refused while the program holds the folder.\n"
     "  --standard-norms  adds the norms tabulated by the standards, from the data file\n"
     "                    standard-norms/gost-9128-2013.csv beside the tool (or FILE),\n"
     "                    saved the program's way (all libraries written, then renamed);\n"
     "                    a norm the library holds by name already is not added again,\n"
     "                    so a second run changes nothing\n"
     "Exit: 0 done, 2 unreadable, 3 in use, 4 not saved, 10 the data file cannot be read\n"
     "(nothing written), 64 wrong options.\n"},
    {"tradeoff",
     runTradeoff,
     {{"--receipt", true}, {"--target", true}, {"--format", true}},
     "Usage: korvell-tool tradeoff DIR --receipt ID [--target middle|own|receipt:ID]\n"
     "                            [--format text|json]\n"
     "Prints the price against closeness of the receipt, writing nothing. Without\n"
     "--target: the optimum cost per tonne of mix against the form factor, its exact\n"
     "corners from the least factor at which the receipt can be made up to 1, the\n"
     "widening's own factors past 1, the knee and the receipt's own point. With\n"
     "--target: the least cost against the largest deviation (percentage points over\n"
     "the sieves) from the middle of the norm, the receipt's own target (the middle\n"
     "where it holds none) or receipt ID's mix grading, from the least deviation any\n"
     "mix reaches to that of the cheapest mix.\n"
     "  --format json  {status, curve, points: [{formFactor or deviation, cost, shares,\n"
     "                 fallback}], knee, current, ...}, numbers at full precision,\n"
     "                 shares in percent in entry order\n"
     "Exit: 0 done, 2 unreadable, 3 in use, 5 no such receipt, 64 wrong options (a\n"
     "target receipt whose grading is no target included).\n"},
}};

bool wantsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// Reads DIR and the options; a wrong line is said in err and answers false.
bool parse(const Subcommand& command, const std::vector<std::string>& args, CommandLine& line,
           std::string& err) {
  const std::string prefix = std::string("korvell-tool ") + command.name + ": ";
  bool folderGiven = false;
  bool fileGiven = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0) {
      if (folderGiven && command.fileArgument && !fileGiven) {
        line.file = arg;
        fileGiven = true;
        continue;
      }
      if (folderGiven) {
        err += prefix + "one folder only: " + printableText(arg) + "\n";
        return false;
      }
      // A connection string goes as it is; a folder gets its separator.
      line.folder = namesDatabase(arg) ? arg : folderPath(arg);
      folderGiven = true;
      continue;
    }
    const auto equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const auto option = std::find_if(command.options.begin(), command.options.end(),
                                     [&name](const Option& o) { return name == o.name; });
    if (option == command.options.end()) {
      err += prefix + "unknown option " + printableText(name) + "\n";
      return false;
    }
    std::vector<std::string>& values = line.options[name];
    if (!option->takesValue) {
      if (equals != std::string::npos) {
        err += prefix + name + " takes no value\n";
        return false;
      }
      continue;
    }
    if (equals != std::string::npos) {
      values.push_back(arg.substr(equals + 1));
    } else if (i + 1 < args.size()) {
      values.push_back(args[++i]);
    } else {
      err += prefix + name + " needs a value\n";
      return false;
    }
  }
  if (!folderGiven) {
    err += prefix + "the program folder DIR is missing\n";
    return false;
  }
  if (command.fileArgument && !fileGiven) {
    err += prefix + "the table " + command.fileArgument + " is missing\n";
    return false;
  }
  return true;
}

} // namespace

std::string CommandLine::value(const std::string& name, const std::string& fallback) const {
  const auto found = options.find(name);
  return found == options.end() || found->second.empty() ? fallback : found->second.back();
}

int runTool(const std::vector<std::string>& args, Libraries& libraries, std::string& out,
            std::string& err) {
  if (args.empty()) {
    err += Overview;
    return Usage;
  }
  if (args[0] == "--version") {
    out += std::string("korvell-tool ") + ProgramVersion + " (build " +
           std::to_string(ProgramBuild) + ")\n";
    return Success;
  }
  if (wantsHelp(args[0]) || args[0] == "help") {
    const auto named =
        args.size() > 1 ? std::find_if(Subcommands.begin(), Subcommands.end(),
                                       [&args](const Subcommand& c) { return args[1] == c.name; })
                        : Subcommands.end();
    out += named == Subcommands.end() ? Overview : named->help;
    return Success;
  }
  if (args[0] == "db")
    return runDatabaseCommand(args, libraries, out, err);
  const auto command = std::find_if(Subcommands.begin(), Subcommands.end(),
                                    [&args](const Subcommand& c) { return args[0] == c.name; });
  if (command == Subcommands.end()) {
    err += "korvell-tool: unknown command " + printableText(args[0]) + "\n" + Overview;
    return Usage;
  }
  if (std::any_of(args.begin() + 1, args.end(), wantsHelp)) {
    out += command->help;
    return Success;
  }
  CommandLine line;
  if (!parse(*command, args, line, err)) {
    err += command->help;
    return Usage;
  }
  return command->run(line, libraries, out, err);
}
