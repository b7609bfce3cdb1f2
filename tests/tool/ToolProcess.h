#pragma once

// korvell-tool (KORVELL_TOOL, the built program) run as a user runs it, for
// the tests of the tool on folders and on databases.

#include "ModelTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>
#include <vector>

struct ToolRun {
  int code = -1;
  std::string out, err;
};

inline std::string quoted(const std::string& arg) {
  std::string text = "'";
  for (const char c : arg)
    text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

// The tool as a user runs it, under a Russian locale: no number it prints may
// take the locale's decimal comma.
inline ToolRun runTool(const std::vector<std::string>& args) {
  static const TempFolder outputs;
  const std::string out = outputs.file("out"), err = outputs.file("err");
  std::string command = "LC_ALL=ru_RU.UTF-8 " + quoted(KORVELL_TOOL);
  for (const std::string& arg : args)
    command += " " + quoted(arg);
  command += " >" + quoted(out) + " 2>" + quoted(err);
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readBytes(out), readBytes(err)};
}

// Every name in a folder with its bytes.
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names[entry.path().filename().string()] =
        entry.is_regular_file() ? readBytes(entry.path().string()) : "<not a file>";
  return names;
}
