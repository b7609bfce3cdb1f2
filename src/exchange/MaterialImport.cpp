#include "MaterialImport.h"

#include "Cp1251.h"
#include "CsvText.h"
#include "ExchangeError.h"
#include "ImportLimits.h"
#include "ImportMessages.h"
#include "SieveGrading.h"
#include "Slices.h"
#include "Storages.h"
#include "ValueLimits.h"

#include <algorithm>
#include <cmath>
#include <tuple>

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

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A letter of a lowered code page 1251 heading: Latin or Cyrillic.
bool isLetter(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'a' && b <= 'z') || b >= 0xC0 || b == 0xB8;
}

// The words a sieve's heading may hold beside its size.
bool isSieveWord(const std::string& lowWord) {
  for (const char* word :
       {"мм", "сито", "проход", "проходы", "остаток", "частный", "полный", "через"})
    if (lowWord == cp1251(word))
      return true;
  return false;
}

// The end of the digits at i with their decimal marks: a mark counts only between digits.
std::size_t numberEnd(const std::string& text, std::size_t i) {
  while (i < text.size() && (isDigit(text[i]) || ((text[i] == '.' || text[i] == ',') &&
                                                  i + 1 < text.size() && isDigit(text[i + 1]))))
    ++i;
  return i;
}

void take(int& field, int column) {
  if (field == MaterialColumns::None)
    field = column;
}

bool isEmpty(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

bool isBroken(const std::string& text) { return text.find(BrokenByteMark) != std::string::npos; }

class RowReader {
public:
  RowReader(const Table& table, std::size_t row) : table_(table), row_(row) {}

  const std::string& cell(int column) const { return table_.text(row_, column); }
  bool hasValue(int column) const { return !isEmpty(cell(column)); }

  // The number of a column; nothing for an empty or absent cell.
  std::optional<double> number(int column) {
    if (refusal || !hasValue(column))
      return std::nullopt;
    const auto value = parseDecimal(cell(column));
    if (!value)
      refuse(RowRefusal::Reason::NotANumber, column);
    return value;
  }

  // A price, density or activity: 0 when empty, refused outside 0..limit.
  double bounded(int column, double limit) {
    const double value = number(column).value_or(0);
    if (value < 0)
      refuse(RowRefusal::Reason::Negative, column);
    else if (value > limit && !refusal) {
      refuse(RowRefusal::Reason::TooLarge, column);
      refusal->limit = limit;
    }
    return value;
  }

  void refuse(RowRefusal::Reason reason, int column) {
    if (!refusal)
      refusal = RowRefusal{table_.fileRows[row_], reason, column, std::string(cell(column))};
  }

  // Refuses a row with bytes that are no UTF-8 anywhere, or a formula
  // without a value in a column taken.
  void refuseUnreadableCells(const MaterialColumns& columns) {
    for (const TableCell& c : table_.rows[row_])
      if (isBroken(c.text))
        return refuse(RowRefusal::Reason::BrokenText, c.column);
    const auto taken = [&columns](int column) {
      return column == columns.name || column == columns.price || column == columns.mineralPowder ||
             column == columns.trueDensity || column == columns.bulkDensity ||
             column == columns.specificActivity ||
             std::find(columns.sieveColumns().begin(), columns.sieveColumns().end(),
                       column) != columns.sieveColumns().end();
    };
    for (const TableCell& c : table_.rows[row_])
      if (c.noValue && taken(c.column))
        return refuse(RowRefusal::Reason::NoValue, c.column);
  }

  std::optional<RowRefusal> refusal;

private:
  const Table& table_;
  std::size_t row_;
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

// An empty sieve cell between two with values is a value lost, never a zero residue.
void refuseGaps(RowReader& row, std::span<const int> sieves) {
  const int count = static_cast<int>(sieves.size());
  int finest = count, coarsest = -1;
  for (int i = 0; i < count; ++i)
    if (sieves[i] != MaterialColumns::None && row.hasValue(sieves[i])) {
      finest = std::min(finest, i);
      coarsest = i;
    }
  for (int i = finest + 1; i < coarsest; ++i)
    if (sieves[i] != MaterialColumns::None && !row.hasValue(sieves[i]))
      return row.refuse(RowRefusal::Reason::SieveGap, sieves[i]);
}

// Passing from the coarsest sieve down: a sieve without a value passes what the next coarser does.
void readPassing(RowReader& row, std::span<const int> sieves, std::span<double> passing) {
  double coarser = MaxPercent;
  for (auto i = static_cast<int>(sieves.size()) - 1; i >= 0; --i) {
    const int column = sieves[i];
    const auto value = row.number(column);
    if (value && (*value < 0 || *value > MaxPercent))
      return row.refuse(RowRefusal::Reason::PassingRange, column);
    if (value && *value > coarser)
      return row.refuse(RowRefusal::Reason::PassingFalls, column);
    passing[i] = value ? *value : coarser;
    coarser = passing[i];
  }
}

void readResidues(RowReader& row, std::span<const int> sieves, std::span<double> passing) {
  double held = 0;
  for (auto i = static_cast<int>(sieves.size()) - 1; i >= 0; --i) {
    held += row.bounded(sieves[i], MaxPercent);
    // Residues typed to a tenth may add up to a hair over 100.
    if (held > MaxPercent + 1e-9)
      return row.refuse(RowRefusal::Reason::ResiduesOver, sieves[i]);
    passing[i] = std::max(0.0, MaxPercent - held);
  }
}

void readFlag(RowReader& row, int column, bool& flag) {
  const std::string text = lowered(row.cell(column));
  if (isEmpty(text))
    return;
  for (const char* yes : {"да", "1", "+", "yes", "истина", "true"})
    if (text == cp1251(yes))
      return void(flag = true);
  for (const char* no : {"нет", "0", "-", "no", "ложь", "false"})
    if (text == cp1251(no))
      return;
  row.refuse(RowRefusal::Reason::NotAFlag, column);
}

std::optional<RowRefusal> readRow(const Table& table, std::size_t r, const MaterialColumns& columns,
                                  MaterialValues& material) {
  RowReader row(table, r);
  row.refuseUnreadableCells(columns);
  readName(row, columns.name, material);
  const std::span<const int> sieves = columns.sieveColumns();
  refuseGaps(row, sieves);
  // Every field of the material's state by name: one added there fails to bind here.
  // A grading on the default series is passing and own stays none.
  auto& [passing, price, powder, trueDensity, bulkDensity, activity, own] =
      static_cast<MaterialState&>(material);
  std::array<double, MaxSieveCount> measured{};
  const std::span<double> values(measured.data(), sieves.size());
  if (columns.values == SieveValues::Passing)
    readPassing(row, sieves, values);
  else
    readResidues(row, sieves, values);
  if (columns.series.isDefault()) {
    std::copy(values.begin(), values.end(), passing.begin());
  } else {
    own = OwnSeriesState{columns.series, sieveGrading(values), {}};
    const SieveGrading carried = carryGrading(columns.series, values, defaultSieves()).grading;
    std::copy_n(carried.values.begin(), SieveCount, passing.begin());
  }
  price = row.bounded(columns.price, MaxPrice);
  readFlag(row, columns.mineralPowder, powder);
  trueDensity = row.bounded(columns.trueDensity, MaxDensity);
  bulkDensity = row.bounded(columns.bulkDensity, MaxDensity);
  activity = row.bounded(columns.specificActivity, MaxActivity);
  // A line with a name and not one sieve value is a title or a note, never a grading.
  if (std::none_of(sieves.begin(), sieves.end(), [&row](int column) {
        return column != MaterialColumns::None && row.hasValue(column);
      }))
    row.refuse(RowRefusal::Reason::NoSieveValues, MaterialColumns::None);
  return row.refusal;
}

bool allEmpty(const std::vector<TableCell>& cells) {
  return std::all_of(cells.begin(), cells.end(),
                     [](const TableCell& c) { return !c.noValue && isEmpty(c.text); });
}

bool isSieveColumn(const MaterialColumns& columns, int column) {
  return std::find(columns.sieveColumns().begin(), columns.sieveColumns().end(), column) !=
         columns.sieveColumns().end();
}

// Without a heading that says so, names are in the first column that is no
// sieve and holds text that is no number below the headings; a column that
// is empty there (a title's, a blank line's in a turned table) holds none.
int nameColumn(const Table& table, const MaterialColumns& columns) {
  int first = MaterialColumns::None;
  for (std::size_t r = columns.headerRow + 1; r < table.rows.size(); ++r)
    for (const TableCell& cell : table.rows[r]) {
      if (first != MaterialColumns::None && cell.column >= first)
        break;
      if (!isSieveColumn(columns, cell.column) && !isEmpty(cell.text) && !parseDecimal(cell.text))
        first = cell.column;
    }
  for (int c = 0; c < table.width && first == MaterialColumns::None; ++c)
    if (!isSieveColumn(columns, c))
      first = c;
  return first;
}

// The one number a heading holds among the words of a sieve heading, if any.
std::optional<double> headingNumber(const std::string& utf8) {
  const std::string low = lowered(utf8);
  std::optional<double> size;
  int numbers = 0;
  for (std::size_t i = 0; i < low.size();) {
    if (isDigit(low[i])) {
      const std::size_t end = numberEnd(low, i);
      size = parseDecimal(low.substr(i, end - i));
      ++numbers;
      i = end;
    } else if (isLetter(low[i])) {
      std::size_t end = i;
      while (end < low.size() && isLetter(low[end]))
        ++end;
      if (!isSieveWord(low.substr(i, end - i)))
        return MaterialColumns::None;
      i = end;
    } else {
      ++i; // blanks, "%" and punctuation
    }
  }
  if (numbers != 1)
    return std::nullopt;
  return size;
}

// A sieve heading of the heading row: its column and size.
struct SieveHeading {
  int column;
  double size;
};

// The first clash of headings that are to make a series in the row's order:
// a size given twice, a size that turns the order, a sieve past the most a
// series has. The first two sizes set whether the row runs up or down.
std::optional<SeriesFault> seriesFault(const std::vector<SieveHeading>& headings) {
  using Reason = SeriesFault::Reason;
  for (std::size_t k = 0; k < headings.size(); ++k) {
    const SieveHeading& h = headings[k];
    for (std::size_t j = 0; j < k; ++j)
      if (headings[j].size == h.size)
        return SeriesFault{Reason::Repeated, h.column, headings[j].column, h.size};
    if (k >= 2 && (headings[k].size > headings[k - 1].size) !=
                      (headings[1].size > headings[0].size))
      return SeriesFault{Reason::Falls, h.column, headings[k - 1].column, h.size};
    if (k == MaxSieveCount)
      return SeriesFault{Reason::TooMany, h.column, MaterialColumns::None, h.size};
  }
  return std::nullopt;
}

// The series and the columns of its sieves from the headings in the row's order.
void takeSieves(const std::vector<SieveHeading>& headings, MaterialColumns& columns) {
  columns.headedSieves = static_cast<int>(headings.size());
  const bool onDefault = std::all_of(headings.begin(), headings.end(), [](const SieveHeading& h) {
    return defaultSieves().find(h.size) >= 0;
  });
  std::vector<SieveHeading> repeats = headings;
  if (onDefault) {
    // Any order on the default series, as a lab's sheet has always been read.
    // Sorted stably, so that of a size given twice the later column is named.
    std::stable_sort(repeats.begin(), repeats.end(),
                     [](const SieveHeading& a, const SieveHeading& b) { return a.size < b.size; });
    if (const auto fault = seriesFault(repeats)) {
      columns.seriesFault = fault;
      return;
    }
    for (const SieveHeading& h : headings)
      columns.sieves[static_cast<std::size_t>(defaultSieves().find(h.size))] = h.column;
    return;
  }
  if ((columns.seriesFault = seriesFault(headings)))
    return;
  std::vector<double> sizes;
  for (const SieveHeading& h : repeats)
    sizes.push_back(h.size);
  std::sort(sizes.begin(), sizes.end());
  columns.series = *SieveSet::of(sizes);
  columns.sieves.fill(MaterialColumns::None);
  for (const SieveHeading& h : headings)
    columns.ownSieves[static_cast<std::size_t>(columns.series.find(h.size))] = h.column;
}

} // namespace

std::span<const int> MaterialColumns::sieveColumns() const {
  if (series.isDefault())
    return {sieves.data(), sieves.size()};
  return {ownSieves.data(), static_cast<std::size_t>(series.count())};
}

int sieveOfHeading(const std::string& utf8) {
  const auto size = headingNumber(utf8);
  if (!size)
    return MaterialColumns::None;
  for (int i = 0; i < SieveCount; ++i)
    if (std::abs(*size - SieveSeries[i]) < 1e-9)
      return i;
  return MaterialColumns::None;
}

std::optional<double> sieveSizeOfHeading(const std::string& utf8) {
  const auto size = headingNumber(utf8);
  if (!size)
    return std::nullopt;
  for (const NamedSieveSet& named : standardSieveSets())
    for (const double known : named.sieves.sizes())
      if (std::abs(*size - known) < 1e-9)
        return known;
  return std::nullopt;
}

Table orientedTable(const Table& table, TableLayout layout) {
  return layout == TableLayout::Rows ? table : transposed(table);
}

namespace {

bool linesBelow(const Table& table, std::size_t headerRow) {
  for (std::size_t r = headerRow + 1; r < table.rows.size(); ++r)
    if (!allEmpty(table.rows[r]))
      return true;
  return false;
}

// A row with a plain number that is no sieve size is a row of values, and so
// is the last line: only the default series' sizes head sieves there, as they
// always have, so that a value such as 0,5 or 4 of a table read across the
// grain never starts a series.
bool takesAnySeries(const Table& table, std::size_t r) {
  return linesBelow(table, r) &&
         std::none_of(table.rows[r].begin(), table.rows[r].end(), [](const TableCell& cell) {
           return parseDecimal(cell.text) && !sieveSizeOfHeading(cell.text);
         });
}

std::optional<double> sieveSize(const std::string& heading, bool anySeries) {
  if (anySeries)
    return sieveSizeOfHeading(heading);
  const int sieve = sieveOfHeading(heading);
  return sieve == MaterialColumns::None ? std::nullopt
                                        : std::optional<double>(defaultSieves().size(sieve));
}

} // namespace

std::optional<std::size_t> firstHeadingRow(const Table& table) {
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    bool newSize = false;
    for (const TableCell& cell : table.rows[r]) {
      if (sieveOfHeading(cell.text) != MaterialColumns::None)
        return r;
      newSize = newSize || sieveSizeOfHeading(cell.text);
    }
    // Asked only of a row that names such a size: the look below stops at
    // the next line that holds anything, so a long table is read once.
    if (newSize && takesAnySeries(table, r))
      return r;
  }
  return std::nullopt;
}

MaterialColumns guessMaterialColumns(const Table& table, std::size_t headerRow) {
  MaterialColumns columns;
  columns.headerRow = headerRow;
  if (headerRow >= table.rows.size())
    return columns;
  bool residues = false;
  std::vector<SieveHeading> sieveHeadings;
  const bool anySeries = takesAnySeries(table, headerRow);
  for (const TableCell& heading : table.rows[headerRow]) {
    const int c = heading.column;
    const std::string low = lowered(heading.text);
    if (const auto size = sieveSize(heading.text, anySeries)) {
      sieveHeadings.push_back({c, *size});
      residues = residues || holds(low, "остат") || holds(low, "частн");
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
  takeSieves(sieveHeadings, columns);
  columns.values = residues ? SieveValues::Residues : SieveValues::Passing;
  if (columns.name == MaterialColumns::None)
    columns.name = nameColumn(table, columns);
  return columns;
}

MaterialRows mapMaterials(const Table& table, const MaterialColumns& columns) {
  MaterialRows rows;
  if (columns.headerRow < table.rows.size())
    for (const TableCell& heading : table.rows[columns.headerRow])
      rows.brokenHeading = rows.brokenHeading || isBroken(heading.text);
  if (rows.brokenHeading || columns.seriesFault)
    return rows;
  for (std::size_t r = columns.headerRow + 1; r < table.rows.size(); ++r) {
    if (allEmpty(table.rows[r]))
      continue;
    MaterialValues material;
    if (auto refusal = readRow(table, r, columns, material)) {
      rows.refused.push_back(std::move(*refusal));
      continue;
    }
    rows.materials.push_back(std::move(material));
    rows.fileRows.push_back(table.fileRows[r]);
  }
  return rows;
}

namespace {

ImportView viewOf(Table oriented, TableLayout layout, std::size_t headerRow) {
  ImportView view;
  view.layout = layout;
  view.table = std::move(oriented);
  view.columns = guessMaterialColumns(view.table, headerRow);
  view.rows = mapMaterials(view.table, view.columns);
  return view;
}

} // namespace

ImportView viewImport(const Table& fileTable, TableLayout layout, std::size_t headerRow) {
  return viewOf(orientedTable(fileTable, layout), layout, headerRow);
}

ImportView chooseImport(const Table& fileTable) {
  // The sieves named first: a layout read across the grain finds a sieve
  // size or two among the values, never all eleven in one line.
  const auto rank = [](const MaterialColumns& columns, const MaterialRows& rows,
                       TableLayout layout) {
    // Of two layouts naming as many sieves, one on the default series is the likelier.
    return std::make_tuple(columns.headedSieves, columns.series.isDefault(), rows.materials.size(),
                           layout == TableLayout::Rows);
  };
  // Materials in rows are judged on the file's table itself, so that a large
  // table is held at most twice: as read, and turned.
  std::optional<MaterialColumns> rowColumns;
  MaterialRows rowRows;
  if (const auto headerRow = firstHeadingRow(fileTable)) {
    rowColumns = guessMaterialColumns(fileTable, *headerRow);
    rowRows = mapMaterials(fileTable, *rowColumns);
  }
  std::optional<ImportView> best;
  {
    Table turned = transposed(fileTable);
    if (const auto headerRow = firstHeadingRow(turned)) {
      ImportView columns = viewOf(std::move(turned), TableLayout::Columns, *headerRow);
      if (!rowColumns || rank(columns.columns, columns.rows, TableLayout::Columns) >
                             rank(*rowColumns, rowRows, TableLayout::Rows))
        best = std::move(columns);
    }
  }
  if (!best && rowColumns)
    best = ImportView{TableLayout::Rows, fileTable, *rowColumns, std::move(rowRows)};
  if (best && best->rows.brokenHeading)
    throw ExchangeError(ExchangeError::Kind::BrokenHeading,
                        best->table.fileRows[best->columns.headerRow]);
  if (best && best->columns.seriesFault)
    throw ExchangeError(ExchangeError::Kind::NoSieveSeries,
                        best->table.fileRows[best->columns.headerRow], seriesFaultText(*best));
  // Refused rows say why nothing came in; without them there is nothing to show.
  if (!best || (best->rows.materials.empty() && best->rows.refused.empty()))
    throw ExchangeError(ExchangeError::Kind::NoMaterials);
  return std::move(*best);
}

std::vector<std::string> addMaterials(MaterialStorage& storage,
                                      const std::vector<MaterialValues>& materials,
                                      const std::function<void(std::size_t done)>& added) {
  std::vector<std::string> ids;
  ids.reserve(materials.size());
  inDoublingSlices(materials.size(), [&](std::size_t begin, std::size_t end) {
    std::vector<std::string> names;
    names.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i)
      names.push_back(materials[i].name);
    const std::vector<std::string> slice = storage.createAll(names);
    for (std::size_t i = begin; i < end; ++i) {
      // Set as an undo sets a material back, field by field through the setters;
      // a row's curve never falls, so each sieve set keeps those set before it.
      restoreState(*storage.lookupTyped(slice[i - begin]),
                   static_cast<const MaterialState&>(materials[i]));
    }
    ids.insert(ids.end(), slice.begin(), slice.end());
    if (added)
      added(end);
  });
  return ids;
}
