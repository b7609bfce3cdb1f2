#include "StandardNorms.h"

#include "Cp1251.h"
#include "NumberText.h"
#include "Storages.h"

#include <fstream>
#include <set>
#include <sstream>

namespace {

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = line.find(';', start);
    out.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos)
      return out;
    start = end + 1;
  }
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos)
    return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool readNumber(std::string_view text, double& x) {
  text = trimmed(text);
  if (text.empty())
    return false;
  bool leftover = false;
  x = parseNumber(text, leftover);
  return !leftover && x >= 0 && x <= 100;
}

// "lower-upper" or one value for both.
bool readBounds(std::string_view text, double& lower, double& upper) {
  const auto dash = text.find('-');
  if (dash == std::string_view::npos)
    return readNumber(text, lower) && readNumber(text, upper);
  return readNumber(text.substr(0, dash), lower) && readNumber(text.substr(dash + 1), upper);
}

// Why the envelope is none, or empty.
std::string envelopeError(const NormState& state) {
  for (int i = 0; i < SieveCount; ++i) {
    if (state.lower[i] > state.upper[i])
      return std::string("нижняя граница выше верхней на сите ") + SieveLabels[i];
    if (i > 0 && (state.lower[i] < state.lower[i - 1] || state.upper[i] < state.upper[i - 1]))
      return std::string("проход убывает к ситу ") + SieveLabels[i];
  }
  return {};
}

// One row, or why it is none.
std::string readRow(std::string_view line, StandardNorm& norm) {
  const std::vector<std::string_view> parts = fields(line);
  if (parts.size() < 2 + SieveCount)
    return "меньше полей, чем имя, источник и " + std::to_string(SieveCount) + " сит";
  if (parts.size() > 2 + SieveCount + RequirementCount)
    return "больше полей, чем " + std::to_string(RequirementCount) + " требований";
  const auto name = toCp1251(trimmed(parts[0]));
  const auto source = toCp1251(trimmed(parts[1]));
  if (!name || name->empty() || !source || source->empty())
    return "нет имени или источника (или знак вне кодовой страницы 1251)";
  norm.name = *name;
  norm.source = *source;
  for (int i = 0; i < SieveCount; ++i) {
    if (!readBounds(parts[2 + i], norm.state.lower[i], norm.state.upper[i]))
      return std::string("не число от 0 до 100 на сите ") + SieveLabels[i];
  }
  for (std::size_t r = 2 + SieveCount; r < parts.size(); ++r) {
    const auto text = toCp1251(trimmed(parts[r]));
    if (!text)
      return "требование со знаком вне кодовой страницы 1251";
    norm.state.requirements[r - 2 - SieveCount] = *text;
  }
  return envelopeError(norm.state);
}

} // namespace

StandardNormsRead parseStandardNorms(std::string_view utf8) {
  StandardNormsRead read;
  int number = 0;
  std::size_t start = 0;
  while (start < utf8.size()) {
    const std::size_t end = std::min(utf8.find('\n', start), utf8.size());
    const std::string_view line = trimmed(utf8.substr(start, end - start));
    start = end + 1;
    ++number;
    if (line.empty() || line.front() == '#')
      continue;
    StandardNorm norm;
    if (std::string why = readRow(line, norm); !why.empty()) {
      read.norms.clear();
      read.error = "строка " + std::to_string(number) + ": " + why;
      read.errorLine = number;
      return read;
    }
    read.norms.push_back(std::move(norm));
  }
  return read;
}

StandardNormsRead readStandardNormsFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    StandardNormsRead read;
    read.error = "файл не открывается: " + path;
    return read;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return parseStandardNorms(text.str());
}

std::vector<std::string> addStandardNorms(NormStorage& library,
                                          const std::vector<StandardNorm>& norms) {
  std::set<std::string> held;
  for (const auto& [id, ref] : library.entries())
    held.insert(ref->name());
  std::vector<std::string> ids;
  for (const StandardNorm& norm : norms) {
    if (!held.insert(norm.name).second)
      continue;
    const std::string id = library.create(norm.name);
    restoreState(*library.lookupTyped(id), norm.state);
    ids.push_back(id);
  }
  return ids;
}
