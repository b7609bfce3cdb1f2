#pragma once

#include <map>
#include <string>
#include <vector>

// One subcommand's command line once read: the folder and the options given,
// each with its values in order (none for a switch).
struct CommandLine {
  std::string folder; // as Libraries::load takes it, ending in a separator
  std::string file;   // the second argument of a command that takes one (import's table)
  std::map<std::string, std::vector<std::string>> options;

  bool has(const std::string& name) const { return options.count(name) != 0; }
  // The last value given, or fallback.
  std::string value(const std::string& name, const std::string& fallback) const;
};

class Libraries;

// Each loads the folder into libraries, which the caller may keep past the
// command's end, writes its result to out and its messages to err (UTF-8) and
// answers an ExitCode. None leaves a library changed unless --write says so.
int runCheck(const CommandLine& line, Libraries& libraries, std::string& out, std::string& err);
int runExport(const CommandLine& line, Libraries& libraries, std::string& out, std::string& err);
int runOptimize(const CommandLine& line, Libraries& libraries, std::string& out, std::string& err);
int runReport(const CommandLine& line, Libraries& libraries, std::string& out, std::string& err);
int runAnalyze(const CommandLine& line, Libraries& libraries, std::string& out, std::string& err);
int runImport(const CommandLine& line, Libraries& libraries, std::string& out, std::string& err);
int runInit(const CommandLine& line, Libraries& libraries, std::string& out, std::string& err);
int runTradeoff(const CommandLine& line, Libraries& libraries, std::string& out, std::string& err);

// The whole tool: args without the program's name.
int runTool(const std::vector<std::string>& args, Libraries& libraries, std::string& out,
            std::string& err);
