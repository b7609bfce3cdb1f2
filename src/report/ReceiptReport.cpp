#include "ReceiptReport.h"

#include "AutomationError.h"
#include "Cp1251.h"
#include "Interaction.h"
#include "Material.h"
#include "Norm.h"
#include "OfficeDriver.h"
#include "Receipt.h"
#include "SpreadsheetDriver.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

namespace {

constexpr int ResidueRow = 23;
constexpr int CompositionRow = 36;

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

// "= %f / O99" with t4, always with a decimal point whatever the process locale.
std::string strengthRatioFormula(double t4) {
  char number[400];
  const auto result =
      std::to_chars(number, number + sizeof number, t4, std::chars_format::fixed, 6);
  return "= " + std::string(number, result.ptr) + " / O99";
}

class Layout {
public:
  Layout(const Receipt& receipt, SpreadsheetDriver& driver)
      : receipt_(receipt), driver_(driver), entries_(countedEntries(receipt)), b_(receipt.bitumen) {
  }

  void write() {
    writeHeader();
    writeResidues();
    writeComposition();
    writeGradings();
    writeFractionGroups();
    writeRequirements();
    writeTestProperties();
    driver_.setCell("L111", receipt_.mixPrice);
  }

private:
  void writeHeader() {
    driver_.setCell("A10", receipt_.name());
    driver_.setCell("B14", receipt_.norm ? receipt_.norm->name() : std::string());
  }

  void writeResidues() {
    int row = ResidueRow;
    for (const CountedEntry& entry : entries_) {
      driver_.setCell(cell('A', row), entry.material.name());
      for (int position = 0; position < ResidueCount; ++position)
        driver_.setCell(cell(static_cast<char>('E' + position), row),
                        entry.material.residue(position));
      ++row;
    }
  }

  void writeComposition() {
    int row = CompositionRow;
    for (const CountedEntry& entry : entries_) {
      driver_.setCell(cell('E', row), entry.material.trueDensity);
      driver_.setCell(cell('G', row), entry.material.bulkDensity);
      driver_.setCell(cell('A', row), entry.material.name());
      writeMassShares(row, entry.share);
      maxActivity_ = std::max(maxActivity_, entry.material.specificActivity);
      ++row;
    }
    driver_.setCell(cell('A', row), cp1251("Битум"));
    writeMassShares(row, b_);
  }

  // Percent of the mineral part, percent of the whole mix, kilograms per tonne of mix.
  void writeMassShares(int row, double share) {
    driver_.setCell(cell('I', row), share);
    driver_.setCell(cell('K', row), share * 100 / (100 + b_));
    driver_.setCell(cell('M', row), share * 1000 / (100 + b_));
  }

  void writeGradings() {
    for (int sieve = SieveCount - 1; sieve >= 0; --sieve) {
      driver_.setCell(cell(sieveColumn(sieve), 50), receipt_.envelopeUpper[sieve]);
      driver_.setCell(cell(sieveColumn(sieve), 51), receipt_.envelopeLower[sieve]);
    }
    for (int sieve = SieveCount - 1; sieve >= 0; --sieve)
      driver_.setCell(cell(sieveColumn(sieve), 52), receipt_.mixPassing()[sieve]);
  }

  void writeFractionGroups() {
    double c1 = 0, c2 = 0, c3 = 0, c4 = 0, powder = 0;
    for (const CountedEntry& entry : entries_) {
      const Grading& p = entry.material.passing;
      if (entry.material.isMineralPowder) {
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
    const double v = receipt_.skipVolume;
    const double bitumen = b_ * k;
    // When nothing passes the 40 mm sieve the groups have no defined share:
    // their cells stay empty rather than showing infinities.
    if (d == 0) {
      driver_.setCell("O59", bitumen);
      driver_.setCell("O60", v * bitumen * 0.01);
      return;
    }
    const double groups[] = {c1 / d, c2 / d, c3 / d, c4 / d, powder / (d * 0.01), bitumen};
    constexpr char Columns[] = {'E', 'G', 'I', 'K', 'M', 'O'};
    for (int g = 0; g < 6; ++g)
      driver_.setCell(cell(Columns[g], 59), groups[g]);
    double total = 0;
    for (int g = 0; g < 6; ++g) {
      const double dosage = v * groups[g] * 0.01;
      driver_.setCell(cell(Columns[g], 60), dosage);
      total += dosage;
    }
    driver_.setCell("E61", total);
  }

  void writeRequirements() {
    for (int i = 0; i < RequirementCount; ++i)
      driver_.setCell(cell('M', 96 + i),
                      receipt_.norm ? receipt_.norm->requirements[i] : std::string());
  }

  void writeTestProperties() {
    const auto& t = receipt_.testValues;
    if (!(t[1] != t[2] && t[2] != t[3] && b_ != 100))
      return;
    const double rho = t[0] / (t[1] - t[2]);
    const double rhoMineral = rho * 100 / (b_ + 100);
    const double water = (t[3] - t[0]) * 100 / (t[1] - t[2]);
    double s = 0;
    for (const CountedEntry& entry : entries_)
      if (entry.material.trueDensity > 0)
        s += entry.share / entry.material.trueDensity;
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
      driver_.setCell("O96", porosity);
      driver_.setCell("O97", residual);
    }
    driver_.setCell("O98", water);
    driver_.setFormula("O103", strengthRatioFormula(t[4]));
    driver_.setCell("O105", rho);
    driver_.setCell("O106", maxActivity_);
  }

  const Receipt& receipt_;
  SpreadsheetDriver& driver_;
  const std::vector<CountedEntry> entries_;
  const double b_;
  double maxActivity_ = 0;
};

} // namespace

bool ReceiptReport::run(const ReceiptRef& receipt, const std::string& templatePath,
                        SpreadsheetDriver& driver, Interaction& interaction) {
  const auto counted = static_cast<int>(countedEntries(*receipt).size());
  if (counted > MaxEntries) {
    interaction.showMessage(
        cp1251("В отчёте есть место для 13 материалов с долей больше 0.001, а в рецепте их ") +
            std::to_string(counted) +
            cp1251(".\nОтчёт не создан: уберите лишние материалы или обнулите их доли."),
        cp1251("Внимание!"), Interaction::Exclamation);
    return true;
  }
  std::optional<AutomationError> failure;
  {
    WaitCursor wait(interaction);
    try {
      driver.start();
      driver.openWorkbook(templatePath);
      driver.selectSheet("Receipt");
      Layout(*receipt, driver).write();
      driver.markSaved();
    } catch (const AutomationError& error) {
      failure = error;
    }
  }
  // Shown once the busy cursor is gone, so the box does not look blocked.
  if (failure)
    reportAutomationError(*failure, interaction);
  return true;
}

bool ReceiptReport::run(const ReceiptRef& receipt, const std::string& templatePath,
                        Interaction& interaction) {
  OfficeDriver driver;
  return run(receipt, templatePath, driver, interaction);
}
