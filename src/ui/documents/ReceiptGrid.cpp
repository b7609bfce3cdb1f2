#include "documents/ReceiptGrid.h"

#include "ChangeFlags.h"
#include "documents/DocumentWindow.h"
#include "library/ChoiceDialog.h"
#include "undo/EditSteps.h"
#include "grid/FormatValue.h"
#include "grid/Grid.h"
#include "grid/GridShape.h"
#include "platform/ModalSeam.h"
#include "Material.h"
#include "Norm.h"
#include "documents/NormDepartureText.h"
#include "OptimizeComposition.h"
#include "platform/QtInteraction.h"
#include "platform/QtText.h"
#include "Receipt.h"
#include "ReceiptReport.h"
#include "exchange/ReportDrivers.h"
#include "Libraries.h"
#include "platform/WindowServices.h"
#include "Storages.h"
#include "grid/TypedNumber.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>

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

  setGridShape(g, FirstEntryRow, ColumnCount, 200);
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

void ReceiptGrid::cellActivated(int row, int col) {
  if (row != NormRow || col != 1)
    return;
  const std::string id = choose(KindNorm);
  if (id.empty())
    return;
  const NormStorage* norms = services().libraries ? services().libraries->norms() : nullptr;
  const NormRef norm = norms ? norms->lookupTyped(id) : NormRef();
  ownerWindow()->recordEdit(stepName("ГОСТ", norm ? norm->name() : std::string()),
                           [&] { receipt().setNorm(id); });
}

void ReceiptGrid::focusCellChanged(int row, int) {
  selectedEntry_ = row < FirstEntryRow ? -1 : row - FirstEntryRow;
  emit commandStateChanged();
}

std::string ReceiptGrid::choose(int kind) const {
  const Libraries* libraries = services().libraries;
  const Storage* library = !libraries              ? nullptr
                           : kind == KindMaterial ? static_cast<const Storage*>(libraries->materials())
                                                  : libraries->norms();
  ChoiceDialog dialog(library, static_cast<DocumentKind>(kind), receipt(),
                      const_cast<ReceiptGrid*>(this));
  Modal::run(dialog);
  return dialog.resultId();
}

Interaction& ReceiptGrid::interaction() const {
  // The main window owns the program's busy cursor and boxes; a view shown
  // without one still gets both.
  if (Interaction* shared = services().interaction)
    return *shared;
  static QtInteraction ownerless(nullptr);
  return ownerless;
}

void ReceiptGrid::removeSelectedMaterial() {
  if (!hasSelectedEntry())
    return;
  ownerWindow()->recordEdit(
      stepName("удаление из рецепта", receipt().materialNameAt(selectedEntry_)),
      [&] { receipt().removeMaterial(selectedEntry_); });
}

void ReceiptGrid::optimize() {
  // Every share the optimisation writes is one step: undone, the composition comes back whole.
  CompositionOutcome outcome;
  ownerWindow()->recordEdit(QStringLiteral("оптимизация состава"),
                           [&] { outcome = optimizeComposition(receipt(), interaction()); });
  if (outcome.status != CompositionStatus::Solved && outcome.status != CompositionStatus::Widened)
    return;
  const Receipt& r = receipt();
  services().done(QStringLiteral("Оптимизировано: «%1», цена смеси %2 при формфакторе %3")
               .arg(toQt(r.name()), formatValue(r.mixPrice()), formatValue(outcome.formFactor)));
}

void ReceiptGrid::addMaterial() {
  const std::string id = choose(KindMaterial);
  if (id.empty())
    return;
  const MaterialStorage* materials =
      services().libraries ? services().libraries->materials() : nullptr;
  const MaterialRef material = materials ? materials->lookupTyped(id) : MaterialRef();
  ownerWindow()->recordEdit(stepName("добавление", material ? material->name() : std::string()),
                           [&] { receipt().addMaterial(id); });
}

void ReceiptGrid::writeReport() {
  const std::string path =
      QFile::encodeName(services().programFolder + QStringLiteral("korvell.xls")).toStdString();
  const ReceiptRef shown(document());
  // While the office starts the window still draws itself under the busy
  // cursor; what the user types or clicks waits until the report is done.
  const auto driver = ReportDrivers::make(
      [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
  ReceiptReport().run(shown, path, *driver, interaction());
}

namespace {

// The receipt's name, a file name in the current folder even when it holds a slash.
QString suggestedPdfName(const std::string& name) {
  return toQt(name).replace(QLatin1Char('/'), QLatin1Char('_')) + QStringLiteral(".pdf");
}

} // namespace

void ReceiptGrid::writePdfReport() {
  const ReceiptRef shown(document());
  QFileDialog dialog(this, QStringLiteral("Отчёт в PDF"), suggestedPdfName(shown->name()),
                     QStringLiteral("PDF (*.pdf);;Все файлы (*)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("pdf"));
  if (Modal::run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  const std::string pdf = QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
  const std::string path =
      QFile::encodeName(services().programFolder + QStringLiteral("korvell.xls")).toStdString();
  const auto driver = ReportDrivers::make(
      [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); },
      ReportDrivers::Workbook::Hidden);
  ReceiptReport().runToPdf(shown, path, pdf, *driver, interaction());
}
