#pragma once

#include "Sieves.h"
#include "Table.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

class MaterialStorage;

// What the values in the sieve columns are: cumulative passing, or the part
// of the sample each sieve holds back (the pan's part is what is left of 100).
enum class SieveValues { Passing, Residues };

// Which column of the table gives each field of a material; -1 for none.
struct MaterialColumns {
  static constexpr int None = -1;
  int name = None;
  std::array<int, SieveCount> sieves; // index as SieveSeries
  int price = None;
  int mineralPowder = None;
  int trueDensity = None;
  int bulkDensity = None;
  int specificActivity = None;
  SieveValues values = SieveValues::Passing;

  MaterialColumns() { sieves.fill(None); }
};

// The columns as the table's first row heads them: a sieve by the first
// number in its heading (0,071 or 0.071, with or without "мм"), the values as
// residues when a sieve heading says "остат", the name by "наимен", "назв",
// "имя" or "материал" (else the first column that is no sieve), the price by
// "цен", densities by "истин" and "насып", activity by "активн", the mineral
// powder flag by "порош". Case does not matter.
MaterialColumns guessMaterialColumns(const Table& table);

// The values of one material a row gave; the name in code page 1251.
struct MaterialValues {
  std::string name;
  Grading passing{};
  double pricePerTonne = 0;
  bool mineralPowder = false;
  double trueDensity = 0;
  double bulkDensity = 0;
  double specificActivity = 0;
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
  };
  std::size_t fileRow; // counted from 1
  Reason reason;
  int column;       // the column at fault, from 0; -1 for the row as a whole
  std::string text; // UTF-8: the cell as it was
};

struct MaterialRows {
  std::vector<MaterialValues> materials;
  std::vector<std::size_t> fileRows; // of each material
  std::vector<RowRefusal> refused;   // in file order
};

// The materials the rows after the first (the heading) give under columns.
// Rows with every cell empty are passed over; a row with any fault is
// refused whole. A number may have a decimal comma or point; an empty number
// cell is 0, an empty sieve cell gives that sieve no residue (passing as the
// next coarser sieve, or 100). A name that starts with an apostrophe before
// =, +, -, @, a tab, a carriage return or another apostrophe loses that one
// apostrophe, as the CSV export writes such names.
MaterialRows mapMaterials(const Table& table, const MaterialColumns& columns);

// Puts the materials into the library as new documents with new ids, each
// created under its name and then given its values through the setters, so
// the library's observers see them come in as if made by hand. Answers the
// new ids in the order of materials. One call is one step of the user.
std::vector<std::string> addMaterials(MaterialStorage& storage,
                                      const std::vector<MaterialValues>& materials);
