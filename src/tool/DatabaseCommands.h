#pragma once

#include <string>
#include <vector>

class Libraries;

// korvell-tool db init|push|pull: args from "db" on. Answers an ExitCode.
int runDatabaseCommand(const std::vector<std::string>& args, Libraries& libraries, std::string& out,
                       std::string& err);
