#pragma once

#include "DocumentState.h"
#include "SieveSet.h"
#include "Sieves.h"
#include "Table.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class MaterialStorage;

// What the values in the sieve columns are: cumulative passing, or the part
// of the sample each sieve holds back (the pan's part is what is left of 100).
enum class SieveValues { Passing, Residues };

// Whether each material of a table is a row (sieves across the heading row)
// or a column (sieves down the heading column, as a sieve-analysis protocol has
// them). Every function below takes the table turned so that materials run in
// its rows: as read for Rows, transposed for Columns.
enum class TableLayout { Rows, Columns };

// Why the sieve headings of a heading row make no series: the column at
// fault, and the earlier column it clashes with.
struct SeriesFault {
  enum class Reason {
    Repeated, // the size is already the heading of other
    Falls,    // the sizes run up and down: this one breaks the order after other
    TooMany,  // the heading is the (MaxSieveCount + 1)th sieve
  };
  Reason reason = Reason::Repeated;
  int column = -1;
  int other = -1; // -1 for TooMany
  double size = 0;
};

// Which column of the table gives each field of a material; -1 for none.
struct MaterialColumns {
  static constexpr int None = -1;
  std::size_t headerRow = 0; // index into the table's rows; the materials follow it
  int name = None;
  std::array<int, SieveCount> sieves; // index as SieveSeries; all None on another series
  // The series the sieve headings name: the default while every heading is a
  // size of it (in any order, some may be missing); else the sizes the
  // headings give, which must run finest to coarsest or coarsest to finest
  // across the row, and ownSieves holds the column of each, finest first.
  SieveSet series;
  std::array<int, MaxSieveCount> ownSieves;
  std::optional<SeriesFault> seriesFault; // the headings make no series: nothing is taken
  int headedSieves = 0;                    // the sieve headings found, a size given twice too
  int price = None;
  int mineralPowder = None;
  int trueDensity = None;
  int bulkDensity = None;
  int specificActivity = None;
  SieveValues values = SieveValues::Passing;

  MaterialColumns() {
    sieves.fill(None);
    ownSieves.fill(None);
  }
  // The column of each sieve of series, finest first (None where not headed).
  std::span<const int> sieveColumns() const;
};

// The sieve a heading names: after the words "мм", "сито", "проход",
// "проходы", "остаток", "частный", "полный", "через", the sign "%", blanks and
// punctuation are dropped (any case), exactly one number must remain, with a
// decimal point or comma, and be a sieve size; -1 for any other heading, so a
// number inside a material's name ("Щебень 5-20") never makes a sieve.
int sieveOfHeading(const std::string& utf8);
// The size a heading names by the same rule, where the size is one of a
// standard series (standardSieveSets: the default's or the newer standards'),
// so that a value of a turned table is rarely taken for a sieve.
std::optional<double> sieveSizeOfHeading(const std::string& utf8);

// The table as materials-in-rows for the layout: itself, or transposed.
Table orientedTable(const Table& table, TableLayout layout);

// The first row of a table that holds a sieve heading; nothing when none does.
std::optional<std::size_t> firstHeadingRow(const Table& table);

// The columns as the table's row headerRow heads them: a sieve by
// sieveOfHeading, the values as residues when a sieve heading says "остат" or
// "частн", the name by "наимен", "назв", "имя" or "материал" (else the first
// column that is no sieve), the price by "цен" or "стоим", densities by
// "истин" and "насып", activity by "активн", the mineral powder flag by
// "порош". Case does not matter. Sieve headings that make no series leave
// seriesFault set.
MaterialColumns guessMaterialColumns(const Table& table, std::size_t headerRow = 0);

// The values of one material a row gave: what its setters set, as an undo
// keeps them, and its name in code page 1251. A field the material gains in
// MaterialState is one here too, and the reading of a row stops compiling
// until it says where the field comes from.
struct MaterialValues : MaterialState {
  std::string name;
};

// Why a row gave no material.
struct RowRefusal {
  enum class Reason {
    NoName,        // the name cell is empty
    NameLineBreak, // the name holds a line feed, which would split the record
    NameNotCp1251, // the name holds a character code page 1251 lacks
    NotANumber,    // a number column holds other text
    Negative,      // a price, density or residue below zero
    PassingRange,  // a passing value outside 0..100
    PassingFalls,  // passing smaller on a coarser sieve than on a finer one
    ResiduesOver,  // residues adding up to more than 100
    NotAFlag,      // the mineral powder cell is neither yes nor no
    NoValue,       // a formula cell without a value: an error or an empty result
    SieveGap,      // an empty sieve cell between two that hold values
    TooLarge,      // a price, density or activity above its limit (ValueLimits.h)
    BrokenText,    // a cell holds bytes that are no UTF-8
    NoSieveValues, // not one sieve cell holds a value
  };
  std::size_t fileRow; // counted from 1; the file's column for TableLayout::Columns
  Reason reason;
  int column;       // the column at fault, from 0; -1 for the row as a whole
  std::string text; // UTF-8: the cell as it was
  double limit = 0; // TooLarge: the largest value the field takes
};

struct MaterialRows {
  std::vector<MaterialValues> materials;
  std::vector<std::size_t> fileRows; // of each material
  std::vector<RowRefusal> refused;   // in file order
  bool brokenHeading = false;        // the heading row holds bytes that are no UTF-8
};

// The materials the rows after the heading row give under columns. Rows
// with every cell empty are passed over; a row with any fault is refused
// whole. A number may have a decimal comma or point; an empty number cell is
// 0. An empty sieve cell coarser than every sieve with a value gives that
// sieve no residue (passing as the next coarser sieve, or 100), and so does
// one finer than all of them; one between two values refuses the row, as does
// a formula without a value in any column taken, and so does a row without
// a single sieve value. A name that starts with an
// apostrophe before =, +, -, @, a tab, a carriage return or another
// apostrophe loses that one apostrophe, as the CSV export writes such names.
// With brokenHeading or a seriesFault nothing is taken: the columns' headings
// cannot be trusted. On a series other than the default each material is
// measured on it (its own set, passing carried to the default sieves).
MaterialRows mapMaterials(const Table& table, const MaterialColumns& columns);

// One way of reading a file's table: the layout, the table turned for it, the
// columns its heading row gives and the materials they map to.
struct ImportView {
  TableLayout layout = TableLayout::Rows;
  Table table;
  MaterialColumns columns;
  MaterialRows rows;
};

// The file's table read in layout with the heading at headerRow of the turned table.
ImportView viewImport(const Table& fileTable, TableLayout layout, std::size_t headerRow);

// The layout a file's table is best read in: each layout's heading row is its
// first with a sieve heading; the layout with more sieve headings wins, then
// one on the default series, then the one with more materials, then rows.
// Its rows may all be refused (the caller says
// why). Throws ExchangeError NoMaterials when neither layout has a sieve
// heading with a line below it, BrokenHeading when the chosen heading row is
// not UTF-8, NoSieveSeries (naming the column) when its headings make no series.
ImportView chooseImport(const Table& fileTable);

// Puts the materials into the library as new documents with new ids, each
// created under its name and then given its values through the setters, as
// an undo sets a document back. They go in by slices (Slices.h), each slice
// one batch call the library's observers hear at once, and added(done) is
// called after each. Answers the new ids in the order of materials. One call
// is one step of the user.
std::vector<std::string> addMaterials(MaterialStorage& storage,
                                      const std::vector<MaterialValues>& materials,
                                      const std::function<void(std::size_t done)>& added = {});
