#include "SpreadsheetReader.h"

#include "CsvText.h"
#include "ExchangeError.h"
#include "ImportLimits.h"

#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

namespace ss = orcus::spreadsheet;

namespace {

// The strings a workbook shares between its cells; formatting is dropped.
class SharedStrings : public ss::iface::import_shared_strings {
public:
  std::size_t append(std::string_view s) override {
    strings_.emplace_back(s);
    return strings_.size() - 1;
  }
  std::size_t add(std::string_view s) override { return append(s); }
  void set_segment_font(std::size_t) override {}
  void set_segment_bold(bool) override {}
  void set_segment_italic(bool) override {}
  void set_segment_font_name(std::string_view) override {}
  void set_segment_font_size(double) override {}
  void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                              ss::color_elem_t) override {}
  void append_segment(std::string_view s) override { segments_ += s; }
  std::size_t commit_segments() override {
    const std::size_t index = append(segments_);
    segments_.clear();
    return index;
  }
  const std::string& at(std::size_t index) const {
    static const std::string none;
    return index < strings_.size() ? strings_[index] : none;
  }

private:
  std::vector<std::string> strings_;
  std::string segments_;
};

// The cells of a sheet as they come, by row and column; more than
// MaxTableCells ends the read, before a hostile sheet takes the memory.
class Cells {
public:
  void put(ss::row_t row, ss::col_t col, std::string text, bool noValue = false) {
    if (text.empty() && !noValue)
      return;
    TableCell& cell = rows_[row][col];
    if (cell.text.empty() && !cell.noValue && ++count_ > MaxTableCells)
      throw ExchangeError(ExchangeError::Kind::TooManyCells, static_cast<std::size_t>(row) + 1);
    cell = {static_cast<int>(col), std::move(text), noValue};
  }
  const TableCell* find(ss::row_t row, ss::col_t col) const {
    const auto r = rows_.find(row);
    if (r == rows_.end())
      return nullptr;
    const auto c = r->second.find(col);
    return c == r->second.end() ? nullptr : &c->second;
  }
  bool empty() const { return rows_.empty(); }
  Table table() && {
    Table table;
    for (auto& [row, columns] : rows_) {
      std::vector<TableCell> cells;
      cells.reserve(columns.size());
      for (auto& [col, cell] : columns)
        cells.push_back(std::move(cell));
      table.addRow(static_cast<std::size_t>(row) + 1, std::move(cells));
    }
    return table;
  }

private:
  std::map<ss::row_t, std::map<ss::col_t, TableCell>> rows_;
  std::size_t count_ = 0;
};

// What a spreadsheet shows for a formula it could not compute; orcus hands
// such a cached result over as a plain string, when it hands one at all.
bool isErrorText(std::string_view text) {
  if (text.rfind("Err:", 0) == 0)
    return true;
  return text.size() > 1 && text.front() == '#' &&
         (text.back() == '!' || text.back() == '?' || text == "#N/A" || text == "#Н/Д");
}

// A formula cell keeps what the spreadsheet last computed for it; one that
// left no result, an empty one or an error is a cell without a value.
class FormulaResults : public ss::iface::import_formula {
public:
  explicit FormulaResults(Cells& cells) : cells_(cells) {}
  void set_position(ss::row_t row, ss::col_t col) override {
    row_ = row;
    col_ = col;
    result_.clear();
  }
  void set_formula(ss::formula_grammar_t, std::string_view) override {}
  void set_shared_formula_index(std::size_t) override {}
  void set_result_string(std::string_view value) override { result_ = value; }
  void set_result_value(double value) override { result_ = numberText(value); }
  void set_result_bool(bool value) override { result_.assign(1, value ? '1' : '0'); }
  void set_result_empty() override { result_.clear(); }
  void commit() override {
    const bool noValue = result_.empty() || isErrorText(result_);
    cells_.put(row_, col_, result_, noValue);
  }

private:
  Cells& cells_;
  ss::row_t row_ = 0;
  ss::col_t col_ = 0;
  std::string result_;
};

class Sheet : public ss::iface::import_sheet {
public:
  explicit Sheet(const SharedStrings& strings) : strings_(strings), formulas_(cells) {}
  ss::iface::import_formula* get_formula() override { return &formulas_; }
  void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override {
    put(row, col, std::string(s));
  }
  void set_string(ss::row_t row, ss::col_t col, ss::string_id_t index) override {
    put(row, col, strings_.at(index));
  }
  void set_value(ss::row_t row, ss::col_t col, double value) override {
    put(row, col, numberText(value));
  }
  void set_bool(ss::row_t row, ss::col_t col, bool value) override {
    put(row, col, value ? "1" : "0");
  }
  void set_date_time(ss::row_t, ss::col_t, int, int, int, int, int, double) override {}
  void set_format(ss::row_t, ss::col_t, std::size_t) override {}
  void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, std::size_t) override {}
  void fill_down_cells(ss::row_t row, ss::col_t col, ss::row_t size) override {
    const TableCell* source = cells.find(row, col);
    if (!source)
      return;
    const TableCell value = *source;
    for (ss::row_t k = 1; k <= size; ++k)
      cells.put(row + k, col, value.text, value.noValue);
  }
  ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

  Cells cells;

private:
  void put(ss::row_t row, ss::col_t col, std::string value) {
    cells.put(row, col, std::move(value));
  }

  const SharedStrings& strings_;
  FormulaResults formulas_;
};

// The XLSX reader names each cell of a sheet by its A1 address.
class A1Addresses : public ss::iface::import_reference_resolver {
public:
  ss::src_address_t resolve_address(std::string_view address) override {
    ss::src_address_t at{0, 0, 0};
    std::size_t i = 0;
    for (; i < address.size() && address[i] >= 'A' && address[i] <= 'Z'; ++i)
      at.column = at.column * 26 + (address[i] - 'A' + 1);
    for (; i < address.size() && address[i] >= '0' && address[i] <= '9'; ++i)
      at.row = at.row * 10 + (address[i] - '0');
    if (at.column == 0 || at.row == 0 || i != address.size())
      throw std::invalid_argument("bad cell address");
    --at.column;
    --at.row;
    return at;
  }
  ss::src_range_t resolve_range(std::string_view range) override {
    const auto colon = range.find(':');
    if (colon == std::string_view::npos)
      return {resolve_address(range), resolve_address(range)};
    return {resolve_address(range.substr(0, colon)), resolve_address(range.substr(colon + 1))};
  }
};

class Factory : public ss::iface::import_factory {
public:
  ss::iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override {
    return &addresses_;
  }
  ss::iface::import_shared_strings* get_shared_strings() override { return &strings_; }
  ss::iface::import_sheet* append_sheet(ss::sheet_t, std::string_view name) override {
    sheets_.push_back(std::make_unique<Sheet>(strings_));
    names_.emplace_back(name);
    return sheets_.back().get();
  }
  ss::iface::import_sheet* get_sheet(std::string_view name) override {
    const auto it = std::find_if(names_.begin(), names_.end(),
                                 [name](const std::string& n) { return n == name; });
    return it == names_.end() ? nullptr
                              : sheets_[static_cast<std::size_t>(it - names_.begin())].get();
  }
  ss::iface::import_sheet* get_sheet(ss::sheet_t index) override {
    return index >= 0 && static_cast<std::size_t>(index) < sheets_.size() ? sheets_[index].get()
                                                                          : nullptr;
  }
  void finalize() override {}

  Sheet* first() { return sheets_.empty() ? nullptr : sheets_.front().get(); }

private:
  SharedStrings strings_;
  A1Addresses addresses_;
  std::vector<std::unique_ptr<Sheet>> sheets_;
  std::vector<std::string> names_;
};

} // namespace

Table readSpreadsheet(const std::string& bytes, SpreadsheetFormat format) {
  Factory factory;
  try {
    if (format == SpreadsheetFormat::Ods)
      orcus::orcus_ods(&factory).read_stream(bytes);
    else
      orcus::orcus_xlsx(&factory).read_stream(bytes);
  } catch (const ExchangeError&) {
    throw;
  } catch (const std::exception& error) {
    throw ExchangeError(ExchangeError::Kind::NotATable, 0, error.what());
  }
  Sheet* sheet = factory.first();
  if (!sheet || sheet->cells.empty())
    throw ExchangeError(ExchangeError::Kind::NoSheet);
  return std::move(sheet->cells).table();
}
