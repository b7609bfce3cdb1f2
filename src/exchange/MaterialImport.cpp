#include "MaterialImport.h"

#include "Cp1251.h"
#include "CsvText.h"
#include "Storages.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Headings compared in code page 1251, where lower case is one step per letter.
std::string lowered(const std::string& utf8) {
  std::string text = cp1251(utf8);
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'A' && b <= 'Z')
      c = static_cast<char>(b + 32);
    else if (b >= 0xC0 && b <= 0xDF)
      c = static_cast<char>(b + 32);
    else if (b == 0xA8)
      c = static_cast<char>(0xB8);
  }
  return text;
}

bool holds(const std::string& lowHeading, const char* utf8Word) {
  return lowHeading.find(cp1251(utf8Word)) != std::string::npos;
}

// The first number of a heading, "0,071" or "0.071" alike.
std::optional<double> headingNumber(const std::string& heading) {
  const auto start = heading.find_first_of("0123456789");
  if (start == std::string::npos)
    return std::nullopt;
  auto end = heading.find_first_not_of("0123456789.,", start);
  if (end == std::string::npos)
    end = heading.size();
  std::string number = heading.substr(start, end - start);
  while (!number.empty() && (number.back() == '.' || number.back() == ','))
    number.pop_back();
  return parseDecimal(number);
}

int sieveOf(const std::string& heading) {
  const auto size = headingNumber(heading);
  if (!size)
    return MaterialColumns::None;
  for (int i = 0; i < SieveCount; ++i)
    if (std::abs(*size - SieveSeries[i]) < 1e-9)
      return i;
  return MaterialColumns::None;
}

void take(int& field, int column) {
  if (field == MaterialColumns::None)
    field = column;
}

bool isEmpty(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

class RowReader {
public:
  RowReader(const std::vector<std::string>& cells, std::size_t fileRow)
      : cells_(cells), fileRow_(fileRow) {}

  const std::string& cell(int column) const {
    static const std::string none;
    return column >= 0 && static_cast<std::size_t>(column) < cells_.size()
               ? cells_[static_cast<std::size_t>(column)]
               : none;
  }

  // The number of a column; nothing for an empty or absent cell.
  std::optional<double> number(int column) {
    if (refusal || isEmpty(cell(column)))
      return std::nullopt;
    const auto value = parseDecimal(cell(column));
    if (!value)
      refuse(RowRefusal::Reason::NotANumber, column);
    return value;
  }

  double nonNegative(int column) {
    const double value = number(column).value_or(0);
    if (value < 0)
      refuse(RowRefusal::Reason::Negative, column);
    return value;
  }

  void refuse(RowRefusal::Reason reason, int column) {
    if (!refusal)
      refusal = RowRefusal{fileRow_, reason, column, std::string(cell(column))};
  }

  std::optional<RowRefusal> refusal;

private:
  const std::vector<std::string>& cells_;
  std::size_t fileRow_;
};

void readName(RowReader& row, int column, MaterialValues& material) {
  const std::string name = unguardedText(row.cell(column));
  if (isEmpty(name))
    return row.refuse(RowRefusal::Reason::NoName, column);
  // A line feed would become a blank in the library; a carriage return is kept as it came.
  if (name.find('\n') != std::string::npos)
    return row.refuse(RowRefusal::Reason::NameLineBreak, column);
  auto bytes = toCp1251(name);
  if (!bytes)
    return row.refuse(RowRefusal::Reason::NameNotCp1251, column);
  material.name = std::move(*bytes);
}

// Passing from the coarsest sieve down: a sieve without a value passes what the next coarser does.
void readPassing(RowReader& row, const MaterialColumns& columns, MaterialValues& material) {
  double coarser = 100;
  for (int i = SieveCount - 1; i >= 0; --i) {
    const int column = columns.sieves[i];
    const auto value = row.number(column);
    if (value && (*value < 0 || *value > 100))
      return row.refuse(RowRefusal::Reason::PassingRange, column);
    if (value && *value > coarser)
      return row.refuse(RowRefusal::Reason::PassingFalls, column);
    material.passing[i] = value ? *value : coarser;
    coarser = material.passing[i];
  }
}

void readResidues(RowReader& row, const MaterialColumns& columns, MaterialValues& material) {
  double held = 0;
  for (int i = SieveCount - 1; i >= 0; --i) {
    held += row.nonNegative(columns.sieves[i]);
    // Residues typed to a tenth may add up to a hair over 100.
    if (held > 100 + 1e-9)
      return row.refuse(RowRefusal::Reason::ResiduesOver, columns.sieves[i]);
    material.passing[i] = std::max(0.0, 100 - held);
  }
}

void readFlag(RowReader& row, int column, MaterialValues& material) {
  const std::string text = lowered(row.cell(column));
  if (isEmpty(text))
    return;
  for (const char* yes : {"да", "1", "+", "yes", "истина", "true"})
    if (text == cp1251(yes))
      return void(material.mineralPowder = true);
  for (const char* no : {"нет", "0", "-", "no", "ложь", "false"})
    if (text == cp1251(no))
      return;
  row.refuse(RowRefusal::Reason::NotAFlag, column);
}

std::optional<RowRefusal> readRow(const std::vector<std::string>& cells, std::size_t fileRow,
                                  const MaterialColumns& columns, MaterialValues& material) {
  RowReader row(cells, fileRow);
  readName(row, columns.name, material);
  if (columns.values == SieveValues::Passing)
    readPassing(row, columns, material);
  else
    readResidues(row, columns, material);
  material.pricePerTonne = row.nonNegative(columns.price);
  readFlag(row, columns.mineralPowder, material);
  material.trueDensity = row.nonNegative(columns.trueDensity);
  material.bulkDensity = row.nonNegative(columns.bulkDensity);
  material.specificActivity = row.nonNegative(columns.specificActivity);
  return row.refusal;
}

bool allEmpty(const std::vector<std::string>& cells) {
  for (const std::string& cell : cells)
    if (!isEmpty(cell))
      return false;
  return true;
}

} // namespace

MaterialColumns guessMaterialColumns(const Table& table) {
  MaterialColumns columns;
  if (table.rows.empty())
    return columns;
  const auto& headings = table.rows.front();
  bool residues = false;
  for (int c = 0; c < static_cast<int>(headings.size()); ++c) {
    const std::string low = lowered(headings[static_cast<std::size_t>(c)]);
    if (const int sieve = sieveOf(headings[static_cast<std::size_t>(c)]);
        sieve != MaterialColumns::None && !holds(low, "цен") && !holds(low, "плотн")) {
      take(columns.sieves[sieve], c);
      residues = residues || holds(low, "остат");
    } else if (holds(low, "наимен") || holds(low, "назв") || holds(low, "имя") ||
               holds(low, "материал")) {
      take(columns.name, c);
    } else if (holds(low, "цен") || holds(low, "стоим")) {
      take(columns.price, c);
    } else if (holds(low, "истин")) {
      take(columns.trueDensity, c);
    } else if (holds(low, "насып")) {
      take(columns.bulkDensity, c);
    } else if (holds(low, "активн")) {
      take(columns.specificActivity, c);
    } else if (holds(low, "порош")) {
      take(columns.mineralPowder, c);
    }
  }
  columns.values = residues ? SieveValues::Residues : SieveValues::Passing;
  if (columns.name == MaterialColumns::None) {
    for (int c = 0; c < static_cast<int>(headings.size()) && columns.name == MaterialColumns::None;
         ++c)
      if (std::find(columns.sieves.begin(), columns.sieves.end(), c) == columns.sieves.end())
        columns.name = c;
  }
  return columns;
}

MaterialRows mapMaterials(const Table& table, const MaterialColumns& columns) {
  MaterialRows rows;
  rows.materials.reserve(table.rows.size());
  rows.fileRows.reserve(table.rows.size());
  for (std::size_t r = 1; r < table.rows.size(); ++r) {
    const auto& cells = table.rows[r];
    if (allEmpty(cells))
      continue;
    MaterialValues material;
    if (auto refusal = readRow(cells, table.fileRows[r], columns, material)) {
      rows.refused.push_back(std::move(*refusal));
      continue;
    }
    rows.materials.push_back(std::move(material));
    rows.fileRows.push_back(table.fileRows[r]);
  }
  return rows;
}

std::vector<std::string> addMaterials(MaterialStorage& storage,
                                      const std::vector<MaterialValues>& materials) {
  std::vector<std::string> ids;
  ids.reserve(materials.size());
  for (const MaterialValues& values : materials) {
    const std::string id = storage.create(values.name);
    const MaterialRef material = storage.lookupTyped(id);
    // Coarsest first: each setter keeps the curve monotonic against the sieves already set.
    for (int i = SieveCount - 1; i >= 0; --i)
      material->setPassing(i, values.passing[i]);
    material->setPrice(values.pricePerTonne);
    material->setMineralPowder(values.mineralPowder);
    material->setTrueDensity(values.trueDensity);
    material->setBulkDensity(values.bulkDensity);
    material->setSpecificActivity(values.specificActivity);
    ids.push_back(id);
  }
  return ids;
}
