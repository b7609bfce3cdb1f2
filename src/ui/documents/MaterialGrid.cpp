#include "documents/MaterialGrid.h"

#include "ChangeFlags.h"
#include "grid/FormatValue.h"
#include "grid/Grid.h"
#include "grid/GridShape.h"
#include "Material.h"
#include "grid/TypedNumber.h"

namespace {

const QString Yes = QStringLiteral("Да");
const QString No = QStringLiteral("Нет");

QString powderText(bool isMineralPowder) { return isMineralPowder ? Yes : No; }

} // namespace

MaterialGrid::MaterialGrid(DocumentWindow* ownerWindow, const WindowServices& services)
    : DocumentGrid(ownerWindow, services) {}

Material& MaterialGrid::material() const { return *static_cast<Material*>(document().get()); }

void MaterialGrid::fillGrid() {
  Grid& g = *grid();
  const Material& m = material();
  const QFont bold = cellFont(true);
  const QFont normal = cellFont(false);

  // The material's own series: a column for each of its sieves, largest
  // first, then the pan.
  const SieveSet& sieves = m.sieves();
  const int count = sieves.count();
  const int pan = count + 1;
  setGridShape(g, RowCount, count + 2, 110);

  for (int c = 1; c <= count; ++c)
    g.setItem(SieveRow, c, QString::fromLatin1(sieves.label(count - c)), Grid::WordBreak, bold);
  g.setItem(SieveRow, pan, QLatin1String("<") + QString::fromLatin1(sieves.label(0)),
            Grid::WordBreak, bold);

  g.setItem(PriceRow, 0, QStringLiteral("Цена за тонну"), Grid::SingleLine, bold);
  g.setItem(PriceRow, 1, formatValue(m.pricePerTonne()), Grid::WordBreak, bold);
  g.setBackground(PriceRow, 1, RedTint);

  g.setItem(PowderRow, 0, QStringLiteral("Мин.порошок"), Grid::SingleLine, bold);
  g.setItem(TrueDensityRow, 0, QStringLiteral("Плотность истинная (г/см.куб.)"),
            Grid::SingleLine, bold);
  g.setBackground(TrueDensityRow, 1, BlueTint);
  g.setItem(BulkDensityRow, 0, QStringLiteral("Плотность насыпная (кг/м.куб.)"),
            Grid::SingleLine, bold);
  g.setBackground(BulkDensityRow, 1, BlueTint);
  g.setItem(ActivityRow, 0, QStringLiteral("Уд.эф. активность (Бк/кг)"), Grid::SingleLine,
            bold);

  // The flag is chosen from a list, never typed; the raised edge sets it apart.
  g.setText(PowderRow, 1, powderText(m.isMineralPowder()));
  g.setDropDown(PowderRow, 1, {Yes, No}, true);
  g.setBackground(PowderRow, 1, BlueTint);
  g.setCellState(PowderRow, 1, Grid::Fixed);

  g.setItem(ResidueRow, 0, QStringLiteral("Рассев"), Grid::WordBreak, bold);

  g.setItem(TrueDensityRow, 1, formatValue(m.trueDensity()), Grid::WordBreak, normal);
  g.setItem(BulkDensityRow, 1, formatValue(m.bulkDensity()), Grid::WordBreak, normal);
  g.setItem(ActivityRow, 1, formatValue(m.specificActivity()), Grid::WordBreak, normal);
  g.setBackground(ActivityRow, 1, BlueTint);

  for (int c = 1; c <= count; ++c) {
    g.setItem(ResidueRow, c, formatValue(m.measuredResidue(c - 1)), Grid::WordBreak, normal);
    g.setBackground(ResidueRow, c, YellowTint);
  }
  // The pan is whatever passes the finest sieve: computed, never typed.
  g.setItem(ResidueRow, pan, formatValue(m.measuredResidue(count)), Grid::WordBreak, bold);
  g.setBackground(ResidueRow, pan, PanGrey);
  g.setCellState(ResidueRow, pan, Grid::ReadOnly);
  // The values below the residues sit in column 1 alone; nothing reads beside them.
  for (int row = PriceRow; row <= ActivityRow; ++row)
    for (int c = 2; c <= pan; ++c)
      g.setCellState(row, c, Grid::ReadOnly);

  DocumentGrid::fillGrid();
}

void MaterialGrid::cellEdited(int row, int col) {
  if (col <= 0)
    return;
  Material& m = material();
  const QString text = grid()->text(row, col);
  if (row == ResidueRow) {
    if (col > m.sieves().count())
      return;
    // The residue the material accepted may differ from the typed one, or
    // equal the old one and so go unannounced: the cell shows it either way.
    const double accepted = m.setMeasuredResidue(col - 1, typedNumber(text));
    showUnlessAnnounced(ResidueRow, col, formatValue(accepted));
    return;
  }
  if (col != 1)
    return;
  switch (row) {
  case PriceRow:
    m.setPrice(typedNumber(text));
    break;
  case PowderRow: {
    // Anything but "Да", an emptied cell too, is "Нет"; a flag already so is
    // not announced, so the cell is shown the flag either way.
    const bool isMineralPowder = text == Yes;
    m.setMineralPowder(isMineralPowder);
    showUnlessAnnounced(PowderRow, 1, powderText(isMineralPowder));
    break;
  }
  case TrueDensityRow:
    m.setTrueDensity(typedNumber(text));
    break;
  case BulkDensityRow:
    m.setBulkDensity(typedNumber(text));
    break;
  case ActivityRow:
    m.setSpecificActivity(typedNumber(text));
    break;
  default:
    break;
  }
}

QString MaterialGrid::editName(int row, int col) const {
  switch (row) {
  case ResidueRow:
    return QStringLiteral("рассев на сите %1").arg(grid()->text(SieveRow, col));
  case PriceRow:
    return QStringLiteral("цена");
  case PowderRow:
    return QStringLiteral("мин. порошок");
  case TrueDensityRow:
    return QStringLiteral("плотность истинная");
  case BulkDensityRow:
    return QStringLiteral("плотность насыпная");
  default:
    return QStringLiteral("уд. эф. активность");
  }
}

bool MaterialGrid::takesText(int row, int col) const { return row == PowderRow && col == 1; }

void MaterialGrid::documentChanged(const std::string& id, std::uint32_t flags,
                                    std::int32_t index) {
  const Material& m = material();
  const int count = m.sieves().count();
  // A passing set on its own (an undone edit) moves the two residues beside
  // its sieve without announcing them as residues; a new series redraws all.
  if (flags & SievesChanged)
    fillGrid();
  else if ((flags & PassingChanged) && index >= 0 && index < count)
    for (const int position : {count - 1 - index, count - index})
      setCellText(ResidueRow, position + 1, formatValue(m.measuredResidue(position)));
  if ((flags & ResidueChanged) && index >= 0 && index <= count)
    setCellText(ResidueRow, index + 1, formatValue(m.measuredResidue(index)));
  if (flags & PriceChanged)
    setCellText(PriceRow, 1, formatValue(m.pricePerTonne()));
  if (flags & KindChanged)
    setCellText(PowderRow, 1, powderText(m.isMineralPowder()));
  if (flags & TrueDensityChanged)
    setCellText(TrueDensityRow, 1, formatValue(m.trueDensity()));
  if (flags & BulkDensityChanged)
    setCellText(BulkDensityRow, 1, formatValue(m.bulkDensity()));
  if (flags & ActivityChanged)
    setCellText(ActivityRow, 1, formatValue(m.specificActivity()));
  DocumentGrid::documentChanged(id, flags, index);
}
