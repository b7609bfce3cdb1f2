#include "SpreadsheetReader.h"

#include "CsvText.h"
#include "ExchangeError.h"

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

using Cells = std::map<ss::row_t, std::map<ss::col_t, std::string>>;

// A formula cell keeps what the spreadsheet last computed for it.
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
    if (!result_.empty())
      cells_[row_][col_] = result_;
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
    const auto r = cells.find(row);
    if (r == cells.end() || !r->second.count(col))
      return;
    const std::string value = r->second[col];
    for (ss::row_t k = 1; k <= size; ++k)
      put(row + k, col, value);
  }
  ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

  Cells cells;

private:
  void put(ss::row_t row, ss::col_t col, std::string value) {
    if (!value.empty())
      cells[row][col] = std::move(value);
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

  const Sheet* first() const { return sheets_.empty() ? nullptr : sheets_.front().get(); }

private:
  SharedStrings strings_;
  A1Addresses addresses_;
  std::vector<std::unique_ptr<Sheet>> sheets_;
  std::vector<std::string> names_;
};

Table tableOf(const Cells& cells) {
  ss::col_t width = 0;
  for (const auto& [row, columns] : cells)
    width = std::max(width, columns.rbegin()->first + 1);
  Table table;
  for (const auto& [row, columns] : cells) {
    std::vector<std::string> texts(static_cast<std::size_t>(width));
    for (const auto& [col, text] : columns)
      texts[static_cast<std::size_t>(col)] = text;
    table.rows.push_back(std::move(texts));
    table.fileRows.push_back(static_cast<std::size_t>(row) + 1);
  }
  return table;
}

} // namespace

Table readSpreadsheet(const std::string& bytes, SpreadsheetFormat format) {
  Factory factory;
  try {
    if (format == SpreadsheetFormat::Ods)
      orcus::orcus_ods(&factory).read_stream(bytes);
    else
      orcus::orcus_xlsx(&factory).read_stream(bytes);
  } catch (const std::exception& error) {
    throw ExchangeError(ExchangeError::Kind::NotATable, 0, error.what());
  }
  const Sheet* sheet = factory.first();
  if (!sheet || sheet->cells.empty())
    throw ExchangeError(ExchangeError::Kind::NoSheet);
  return tableOf(sheet->cells);
}
