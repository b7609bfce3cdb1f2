#include "ReceiptReport.h"

#include "AutomationError.h"
#include "Cp1251.h"
#include "Interaction.h"
#include "Material.h"
#include "Norm.h"
#include "NumberText.h"
#include "Receipt.h"
#include "ReceiptSeries.h"
#include "SieveGrading.h"
#include "SieveSet.h"
#include "SpreadsheetDriver.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace {

constexpr int ResidueRow = 23;
constexpr int CompositionRow = 36;
// A..M: the composition table's last written column is M.
constexpr int CompositionColumns = 13;
// A norm on another series gets its gradings as a table of its own below the
// template's last row (the template's tables have a column for each of the
// eleven default sieves), and the print range is widened to hold it.
constexpr int SeriesTitleRow = 113;
// The chart needs the series' sizes as numbers: they go beside the table, in
// the column after the print range, so the page shows the marked sizes alone.
constexpr char ChartSizeColumn = 'R';

using CellValue = SpreadsheetDriver::CellValue;
using CellBlock = SpreadsheetDriver::CellBlock;

struct CountedEntry {
  const Material& material;
  double share;
};

std::vector<CountedEntry> countedEntries(const Receipt& receipt) {
  std::vector<CountedEntry> counted;
  for (const MaterialEntry& entry : receipt.entries())
    if (entry.share > ReceiptReport::MinShare)
      counted.push_back({*entry.material, entry.share});
  return counted;
}

std::string cell(char column, int row) { return column + std::to_string(row); }

// The cell's column for a sieve in the envelope and mix rows: F for 40 mm down to P for 0.071 mm.
char sieveColumn(int sieve) { return static_cast<char>('F' + (SieveCount - 1 - sieve)); }

// t4 divided by the strength the user enters in O99, t4 always with a decimal
// point whatever the process locale. Until O99 holds a number other than 0 the
// cell shows nothing: an error value there would print, or be in the PDF's text.
std::string strengthRatioFormula(double t4) {
  char number[400];
  const auto result =
      std::to_chars(number, number + sizeof number, t4, std::chars_format::fixed, 6);
  return "=IF(N(O99)=0;\"\";" + std::string(number, result.ptr) + " / O99)";
}

class Layout {
public:
  Layout(const Receipt& receipt, SpreadsheetDriver& driver)
      : receipt_(receipt), driver_(driver), entries_(countedEntries(receipt)),
        b_(receipt.bitumen()),
        onDefault_(!receipt.norm() || receipt.norm()->sieves().isDefault()) {}

  void write() {
    writeHeader();
    writeResidues();
    writeComposition();
    if (onDefault_)
      writeGradings();
    // Also on the default sieves when a material measured on others is carried to them.
    if (const ReceiptGradings g = receiptGradings(receipt_); !onDefault_ || g.interpolated) {
      writeSeriesGradings(g);
      // The template's chart would draw nothing from the empty F50:P52.
      if (!onDefault_)
        drawSeriesChart(g);
    }
    writeFractionGroups();
    writeRequirements();
    writeTestProperties();
    driver_.setCell("L111", receipt_.mixPrice());
  }

private:
  void writeHeader() {
    driver_.setCell("A10", receipt_.name());
    driver_.setCell("B14", receipt_.norm() ? receipt_.norm()->name() : std::string());
  }

  // Each table goes in one call: a call to the office costs more than the cells in it.
  void writeResidues() {
    if (entries_.empty())
      return;
    CellBlock rows;
    for (const CountedEntry& entry : entries_) {
      // A..D are one merged cell for the name, E..P the residues.
      std::vector<CellValue> row(4 + ResidueCount);
      row[0] = entry.material.name();
      // The residues are on the default sieves: for a material measured on
      // others they would be carried values, so its row holds the name alone.
      for (int position = 0; position < ResidueCount && entry.material.sieves().isDefault();
           ++position)
        row[4 + position] = entry.material.residue(position);
      rows.push_back(std::move(row));
    }
    driver_.setCells(cell('A', ResidueRow), rows);
  }

  // A..D the name, E..F the true density, G..H the bulk one, then the three
  // mass shares, each over two merged columns; bitumen is the row after.
  void writeComposition() {
    CellBlock rows;
    for (const CountedEntry& entry : entries_) {
      std::vector<CellValue> row(CompositionColumns);
      row[0] = entry.material.name();
      row['E' - 'A'] = entry.material.trueDensity();
      row['G' - 'A'] = entry.material.bulkDensity();
      writeMassShares(row, entry.share);
      maxActivity_ = std::max(maxActivity_, entry.material.specificActivity());
      rows.push_back(std::move(row));
    }
    std::vector<CellValue> bitumen(CompositionColumns);
    bitumen[0] = cp1251("Битум");
    writeMassShares(bitumen, b_);
    rows.push_back(std::move(bitumen));
    driver_.setCells(cell('A', CompositionRow), rows);
  }

  // Percent of the mineral part, percent of the whole mix, kilograms per tonne of mix.
  void writeMassShares(std::vector<CellValue>& row, double share) const {
    row['I' - 'A'] = share;
    row['K' - 'A'] = share * 100 / (100 + b_);
    row['M' - 'A'] = share * 1000 / (100 + b_);
  }

  // Upper bound, lower bound and mix, each from 40 mm in F to 0.071 mm in P.
  void writeGradings() {
    CellBlock rows;
    for (const Grading* grading :
         {&receipt_.envelopeUpper(), &receipt_.envelopeLower(), &receipt_.mixPassing()}) {
      std::vector<CellValue> row(SieveCount);
      for (int sieve = 0; sieve < SieveCount; ++sieve)
        row[sieveColumn(sieve) - 'F'] = (*grading)[sieve];
      rows.push_back(std::move(row));
    }
    driver_.setCells("F50", rows);
  }

  // One row for each sieve of the norm's series, coarsest first as the
  // template's tables run: the size, the bounds, the mix, and a note naming
  // the materials whose passing there is interpolated (or has no value).
  void writeSeriesGradings(const ReceiptGradings& g) {
    CellBlock rows;
    rows.push_back({cp1251("Зерновой состав на ситах нормы (") + std::to_string(g.sieves.count()) +
                        cp1251(" сит); * — по интерполяции"),
                    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}});
    // The template's columns B to D are too narrow for a head, so each value
    // takes every other column from E and its head runs on into the empty one
    // beside it: the PDF prints every head whole.
    rows.push_back({cp1251("Сито, мм"), {}, {}, {}, cp1251("Макс., %"), {}, cp1251("Мин., %"), {},
                    cp1251("Смесь, %"), {}, cp1251("Примечание")});
    for (int s = g.sieves.count() - 1; s >= 0; --s) {
      std::string size = shortestText(g.sieves.size(s));
      std::replace(size.begin(), size.end(), '.', ',');
      rows.push_back({size + (g.isInterpolated(s) ? "*" : ""), {}, {}, {}, g.upper[s], {},
                      g.lower[s], {}, g.mix[s], {}, seriesNote(g, s)});
    }
    const std::string top = cell('A', SeriesTitleRow);
    driver_.setCells(top, rows);
    driver_.setPrintRange("A1:Q" + std::to_string(SeriesTitleRow + static_cast<int>(rows.size()) - 1));
  }

  // The chart's bounds and mix against the sizes of the table's rows, and its
  // fourth series (the size labels) the sizes against themselves.
  void drawSeriesChart(const ReceiptGradings& g) {
    const int first = SeriesTitleRow + 2;
    const int last = first + g.sieves.count() - 1;
    CellBlock sizes{{cp1251("мм")}};
    for (int s = g.sieves.count() - 1; s >= 0; --s)
      sizes.push_back({g.sieves.size(s)});
    driver_.setCells(cell(ChartSizeColumn, first - 1), sizes);
    const auto column = [&](char c) { return cell(c, first) + ":" + cell(c, last); };
    const std::string x = column(ChartSizeColumn);
    driver_.setChartSeries({{x, column('E')}, {x, column('G')}, {x, column('I')}, {x, x}});
  }

  std::string seriesNote(const ReceiptGradings& g, int sieve) const {
    std::string interpolated, missing;
    const auto& entries = receipt_.entries();
    for (std::size_t e = 0; e < entries.size() && e < g.materials.size(); ++e) {
      const std::string name = entries[e].material ? entries[e].material->name() : std::string();
      std::string& list = g.materials[e].isMissing(sieve) ? missing : interpolated;
      if (g.materials[e].isInterpolated(sieve))
        list += (list.empty() ? "" : ", ") + name;
    }
    std::string note;
    if (!interpolated.empty())
      note = cp1251("интерполировано: ") + interpolated;
    if (!missing.empty())
      note += (note.empty() ? "" : "; ") + cp1251("нет значения: ") + missing;
    return note;
  }

  void writeFractionGroups() {
    double c1 = 0, c2 = 0, c3 = 0, c4 = 0, powder = 0;
    for (const CountedEntry& entry : entries_) {
      const Grading& p = entry.material.passing();
      if (entry.material.isMineralPowder()) {
        powder += entry.share;
      } else {
        c1 += (p[10] - p[9]) * entry.share;
        c2 += (p[9] - p[7]) * entry.share;
        c3 += (p[7] - p[6]) * entry.share;
        c4 += p[6] * entry.share;
      }
    }
    const double k = 100 / (100 + b_);
    const double d = receipt_.mixPassing()[10] / k;
    const double v = receipt_.skipVolume();
    const double bitumen = b_ * k;
    // When nothing passes the 40 mm sieve the groups have no defined share:
    // their cells stay empty rather than showing infinities.
    if (d == 0) {
      driver_.setCells("O59", {{bitumen}, {v * bitumen * 0.01}});
      return;
    }
    // Six groups over two merged columns each, E..P: shares, dosages, and the total below E.
    const double groups[] = {c1 / d, c2 / d, c3 / d, c4 / d, powder / (d * 0.01), bitumen};
    CellBlock rows(3, std::vector<CellValue>(11));
    double total = 0;
    for (int g = 0; g < 6; ++g) {
      const double dosage = v * groups[g] * 0.01;
      rows[0][2 * g] = groups[g];
      rows[1][2 * g] = dosage;
      total += dosage;
    }
    rows[2][0] = total;
    driver_.setCells("E59", rows);
    markCarriedGroups();
  }

  // The groups are cut at the default sieves 40, 20, 10 and 5 mm. A group
  // whose share rests on a material's passing carried there from another
  // series gets "*" after its head, and the total row says what it means.
  void markCarriedGroups() {
    std::uint16_t carried = 0;
    for (const CountedEntry& entry : entries_)
      if (!entry.material.sieves().isDefault())
        carried |=
            carryGrading(entry.material.sieves(), entry.material.measuredPassing(), defaultSieves())
                .interpolated;
    // Every share but the bitumen's is divided by the mix's passing at 40 mm (sieve 10).
    constexpr std::uint16_t at40 = 1U << 10;
    const struct {
      const char* address;
      const char* head;
      std::uint16_t sieves;
    } groups[] = {{"E57", "Фракция 20–40 мм", at40 | 1U << 9},
                  {"G57", "Фракция 10–20 мм", at40 | 1U << 9 | 1U << 7},
                  {"I57", "Фракция 5–10 мм", at40 | 1U << 7 | 1U << 6},
                  {"K57", "Фракция 0–5 мм", at40 | 1U << 6},
                  {"M57", "Минеральный порошок", at40}};
    bool any = false;
    for (const auto& group : groups)
      if (carried & group.sieves) {
        driver_.setCell(group.address, cp1251(group.head) + "*");
        any = true;
      }
    if (any)
      driver_.setCell("G61", cp1251("* по проходам, интерполированным на сита 40, 20, 10 и 5 мм"));
  }

  void writeRequirements() {
    CellBlock rows;
    for (int i = 0; i < RequirementCount; ++i)
      rows.push_back({receipt_.norm() ? receipt_.norm()->requirements()[i] : std::string()});
    driver_.setCells("M96", rows);
  }

  void writeTestProperties() {
    const auto& t = receipt_.testValues();
    if (!(t[1] != t[2] && t[2] != t[3] && b_ != 100))
      return;
    const double rho = t[0] / (t[1] - t[2]);
    const double rhoMineral = rho * 100 / (b_ + 100);
    const double water = (t[3] - t[0]) * 100 / (t[1] - t[2]);
    CellValue measured[3];
    double s = 0;
    for (const CountedEntry& entry : entries_)
      if (entry.material.trueDensity() > 0)
        s += entry.share / entry.material.trueDensity();
    // Without any true density the mineral part has none either, and so no
    // porosity: both cells stay empty.
    if (s != 0) {
      const double rhoTrue = 100 / s;
      double porosity = 0, residual = 0;
      if (rhoTrue > 0) {
        const double rhoMix = (b_ + 100) / (100 / rhoTrue + b_);
        porosity = (1 - rhoMineral / rhoTrue) * 100;
        residual = (1 - rho / rhoMix) * 100;
      }
      measured[0] = porosity;
      measured[1] = residual;
    }
    measured[2] = water;
    // O99..O102 and O104 are the user's: the blocks stop short of them.
    driver_.setCells("O96", {{measured[0]}, {measured[1]}, {measured[2]}});
    driver_.setFormula("O103", strengthRatioFormula(t[4]));
    driver_.setCells("O105", {{rho}, {maxActivity_}});
  }

  const Receipt& receipt_;
  SpreadsheetDriver& driver_;
  const std::vector<CountedEntry> entries_;
  const double b_;
  const bool onDefault_; // the norm's series is the template's eleven sieves (or no norm)
  double maxActivity_ = 0;
};

// Refuses a template the office could only misread: asked for a missing file
// it says "type detection failed", and an empty one it opens as a new
// document that "Save" would write over the template.
void checkTemplate(const std::string& path) {
  const std::string shown = cp1251(path);
  std::error_code error;
  if (!std::filesystem::exists(path, error))
    throw AutomationError(AutomationCode::FileNotFound, std::nullopt,
                          cp1251("Нет файла шаблона отчёта ") + shown);
  std::ifstream file(path, std::ios::binary);
  char first = 0;
  if (!std::filesystem::is_regular_file(path, error) || !file.is_open())
    throw AutomationError(AutomationCode::ReadFault, std::nullopt,
                          cp1251("Файл шаблона отчёта не читается: ") + shown);
  if (!file.get(first)) {
    if (std::filesystem::file_size(path, error) == 0)
      throw AutomationError(AutomationCode::InvalidData, std::nullopt,
                            cp1251("Файл шаблона отчёта пуст: ") + shown);
    throw AutomationError(AutomationCode::ReadFault, std::nullopt,
                          cp1251("Файл шаблона отчёта не читается: ") + shown);
  }
}

} // namespace

bool ReceiptReport::run(const ReceiptRef& receipt, const std::string& templatePath,
                        SpreadsheetDriver& driver, Interaction& interaction) {
  fill(receipt, templatePath, nullptr, driver, interaction);
  return true;
}

bool ReceiptReport::runToPdf(const ReceiptRef& receipt, const std::string& templatePath,
                             const std::string& pdfPath, SpreadsheetDriver& driver,
                             Interaction& interaction) {
  return fill(receipt, templatePath, &pdfPath, driver, interaction);
}

bool ReceiptReport::fill(const ReceiptRef& receipt, const std::string& templatePath,
                         const std::string* pdfPath, SpreadsheetDriver& driver,
                         Interaction& interaction) {
  const auto counted = static_cast<int>(countedEntries(*receipt).size());
  if (counted > MaxEntries) {
    interaction.showMessage(
        cp1251("В отчёте есть место для 13 материалов с долей больше 0.001, а в рецепте их ") +
            std::to_string(counted) +
            cp1251(".\nОтчёт не создан: уберите лишние материалы или обнулите их доли."),
        cp1251("Внимание!"), Interaction::Exclamation);
    return false;
  }
  std::optional<AutomationError> failure;
  {
    WaitCursor wait(interaction);
    try {
      checkTemplate(templatePath);
      driver.start();
      driver.openWorkbook(templatePath);
      driver.selectSheet("Receipt");
      Layout(*receipt, driver).write();
      driver.markSaved();
      if (pdfPath)
        driver.exportPdf(*pdfPath);
    } catch (const AutomationError& error) {
      failure = error;
      driver.abandon();
    }
  }
  // Shown once the busy cursor is gone, so the box does not look blocked.
  if (failure)
    reportAutomationError(*failure, interaction);
  return !failure;
}
