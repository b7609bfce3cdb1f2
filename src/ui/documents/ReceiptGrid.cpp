#include "documents/ReceiptGrid.h"

#include "ChangeFlags.h"
#include "documents/DocumentWindow.h"
#include "grid/FormatValue.h"
#include "grid/Grid.h"
#include "grid/GridShape.h"
#include "platform/ModalSeam.h"
#include "Material.h"
#include "Norm.h"
#include "platform/NormDepartureText.h"
#include "platform/QtText.h"
#include "Receipt.h"
#include "ReceiptSeries.h"
#include "Libraries.h"
#include "platform/WindowServices.h"
#include "Storages.h"
#include "grid/TypedNumber.h"


#include <array>

namespace {

const std::array<const char*, TestValueCount> TestValueNames = {
    "Вес на возд.",
    "Вес на возд. (30 мин. см.)",
    "Вес в воде. (30 мин. см.)",
    "Вес на возд. (после вак.)",
    "R при 20 °С (нас.)",
};

constexpr std::uint32_t EntryFlags =
    MaterialAdded | ShareChanged | MaxShareChanged | MinShareChanged;

QString normName(const Receipt& r) { return r.norm() ? toQt(r.norm()->name()) : QString(); }

} // namespace

ReceiptGrid::ReceiptGrid(DocumentWindow* ownerWindow, const WindowServices& services)
    : DocumentGrid(ownerWindow, services) {}

Receipt& ReceiptGrid::receipt() const { return *static_cast<Receipt*>(document().get()); }

void ReceiptGrid::fillGrid() {
  Grid& g = *grid();
  const Receipt& r = receipt();
  const QFont bold = cellFont(true);
  filling_ = true;
  sieveColumns_ = wantedSieveColumns();

  setGridShape(g, FirstEntryRow, ColumnCount + sieveColumns_, 200);
  g.clearSelection();
  // Cells are selected as in every grid, so a column of shares copies whole.
  g.setSelectionEnabled(true);
  g.setColumnWidth(1, 180);

  // The norm is chosen from a list on a double-click, never typed.
  g.setCellState(NormRow, 1, Grid::ReadOnly);
  // The fixed rows hold one value each, in column 1; nothing reads beside it.
  for (int row = NormRow; row < FirstEntryRow; ++row)
    for (int c = MinShareColumn; c <= MaxShareColumn; ++c)
      g.setCellState(row, c, Grid::ReadOnly);

  const auto header = [&](int row, int col, const QString& text) {
    g.setItem(row, col, text, Grid::VCenterSingleLine, bold);
  };
  header(0, MinShareColumn, QStringLiteral("MIN"));
  header(0, MaxShareColumn, QStringLiteral("MAX"));
  header(NormRow, 0, QStringLiteral("ГОСТ"));
  header(BitumenRow, 0, QStringLiteral("Битум (свыше 100%)"));
  header(SkipVolumeRow, 0, QStringLiteral("Объём СКИПа"));
  header(FormFactorRow, 0, QStringLiteral("Формфактор"));
  for (int i = 0; i < TestValueCount; ++i)
    header(FirstTestValueRow + i, 0, QString::fromUtf8(TestValueNames[static_cast<size_t>(i)]));
  header(NormRow, 1, normName(r));
  markNormCell();

  header(BitumenRow, 1, formatValue(r.bitumen()));
  header(SkipVolumeRow, 1, formatValue(r.skipVolume()));
  header(FormFactorRow, 1, formatValue(r.formFactor()));
  for (int row : {BitumenRow, SkipVolumeRow, FormFactorRow})
    g.setBackground(row, 1, YellowTint);
  for (int i = 0; i < TestValueCount; ++i)
    g.setBackground(FirstTestValueRow + i, 1, MagentaTint);

  // Entry rows come from the code that answers additions, so both lay a row out alike.
  for (int i = 0; i < r.entryCount(); ++i)
    documentChanged(r.id(), EntryFlags, i);
  for (int i = 0; i < TestValueCount; ++i)
    documentChanged(r.id(), TestValueChanged, i);

  fillSieves();
  filling_ = false;
  DocumentGrid::fillGrid();
  g.setColumnWidth(1, 200);
}

void ReceiptGrid::documentChanged(const std::string& id, std::uint32_t flags, std::int32_t index) {
  Grid& g = *grid();
  const Receipt& r = receipt();
  const int entryRow = FirstEntryRow + index;

  if (flags & MaterialRemoved) {
    g.deleteRow(entryRow);
    g.redrawAll();
  }
  if ((flags & EnvelopeChanged) && r.norm())
    setCellText(NormRow, 1, normName(r));
  if (flags & BitumenChanged)
    setCellText(BitumenRow, 1, formatValue(r.bitumen()));
  if (flags & SkipVolumeChanged)
    setCellText(SkipVolumeRow, 1, formatValue(r.skipVolume()));
  if (flags & FormFactorChanged)
    setCellText(FormFactorRow, 1, formatValue(r.formFactor()));
  if (flags & MaterialAdded) {
    const int row = g.insertRow(toQt(r.materialNameAt(index)));
    g.setBackground(row, ShareColumn, GreenTint);
    g.setBackground(row, MinShareColumn, BlueTint);
    g.setBackground(row, MaxShareColumn, BlueTint);
    g.redrawAll();
    flags |= ShareChanged | MaxShareChanged | MinShareChanged;
  }
  if (flags & ShareChanged)
    setCellText(entryRow, ShareColumn, formatValue(r.shareAt(index)));
  if (flags & MinShareChanged)
    setCellText(entryRow, MinShareColumn, formatValue(r.minShareAt(index)));
  if (flags & MaxShareChanged)
    setCellText(entryRow, MaxShareColumn, formatValue(r.maxShareAt(index)));
  if (flags & MaterialNameChanged)
    setCellText(entryRow, 0, toQt(r.materialNameAt(index)));
  if (flags & NormNameChanged)
    setCellText(NormRow, 1, normName(r));
  if (flags & (CurveChanged | EnvelopeChanged | NormNameChanged))
    markNormCell();
  if (flags & TestValueChanged) {
    const bool known = index >= 0 && index < TestValueCount;
    setCellText(FirstTestValueRow + index, 1,
                formatValue(known ? r.testValues()[static_cast<size_t>(index)] : 0.0));
  }
  if (!filling_ && (flags & (MaterialAdded | MaterialRemoved | CurveChanged | EnvelopeChanged))) {
    if (wantedSieveColumns() != sieveColumns_)
      fillGrid();
    else
      writeSieveCells();
  }
  DocumentGrid::documentChanged(id, flags, index);
}

void ReceiptGrid::markNormCell() {
  Grid& g = *grid();
  const Receipt& r = receipt();
  const QString departures = departureText(normDepartures(r));
  g.setBackground(NormRow, 1, departures.isEmpty() ? RedTint : OutsideTint);
  // The column is 200 pixels wide whatever the name: the tooltip holds it whole.
  QStringList tip;
  if (r.norm())
    tip << normName(r);
  if (!departures.isEmpty())
    tip << departures;
  // A sieve no material reaches keeps the receipt from its optimisation: the cell says so.
  const QString missing = toQt(missingGradingText(r));
  if (!missing.isEmpty()) {
    tip << missing;
    g.setBackground(NormRow, 1, OutsideTint);
  }
  g.setToolTip(NormRow, 1, tip.join(QStringLiteral("\n\n")));
  g.redrawCell(NormRow, 1);
}

void ReceiptGrid::cellEdited(int row, int col) {
  if (col < 1 || col > MaxShareColumn)
    return;
  Receipt& r = receipt();
  const double x = typedNumber(grid()->text(row, col));
  if (row >= FirstEntryRow) {
    const int entry = row - FirstEntryRow;
    if (col == ShareColumn)
      r.setShare(entry, x);
    else if (col == MinShareColumn)
      r.setMinShare(entry, x);
    else
      r.setMaxShare(entry, x);
    return;
  }
  if (col != 1)
    return;
  if (row == BitumenRow)
    r.setBitumen(x);
  else if (row == SkipVolumeRow)
    r.setSkipVolume(x);
  else if (row == FormFactorRow)
    r.setFormFactor(x);
  else if (row >= FirstTestValueRow && row < FirstTestValueRow + TestValueCount)
    r.setTestValue(row - FirstTestValueRow, x);
}

QString ReceiptGrid::editName(int row, int col) const {
  if (row >= FirstEntryRow) {
    const QString name = toQt(receipt().materialNameAt(row - FirstEntryRow));
    const QString what = col == ShareColumn      ? QStringLiteral("доля")
                         : col == MinShareColumn ? QStringLiteral("MIN доли")
                                                 : QStringLiteral("MAX доли");
    return QStringLiteral("%1 «%2»").arg(what, name);
  }
  return grid()->text(row, 0).toLower();
}

void ReceiptGrid::focusCellChanged(int row, int) {
  selectedEntry_ = row < FirstEntryRow ? -1 : row - FirstEntryRow;
  emit commandStateChanged();
}
