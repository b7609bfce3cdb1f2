#include "CReceiptView.h"

#include "Application.h"
#include "ChangeFlags.h"
#include "CChildFrame.h"
#include "ChoiceDialog.h"
#include "CMainFrame.h"
#include "EditSteps.h"
#include "FormatValue.h"
#include "GridCtrl.h"
#include "GridShape.h"
#include "ModalSeam.h"
#include "Material.h"
#include "Norm.h"
#include "NormDepartureText.h"
#include "OptimizeComposition.h"
#include "TradeoffWindow.h"
#include "QtInteraction.h"
#include "QtText.h"
#include "Receipt.h"
#include "ReceiptReport.h"
#include "ReportDrivers.h"
#include "Storages.h"
#include "TypedNumber.h"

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

CReceiptView::CReceiptView(CChildFrame* ownerFrame) : CChildView(ownerFrame) {}

Receipt& CReceiptView::receipt() const { return *static_cast<Receipt*>(document().get()); }

void CReceiptView::fillGrid() {
  GridCtrl& g = *grid();
  const Receipt& r = receipt();
  const QFont bold = cellFont(true);

  setGridShape(g, FirstEntryRow, ColumnCount, 200);
  g.clearSelection();
  // Cells are selected as in every grid, so a column of shares copies whole.
  g.setSelectionEnabled(true);
  g.setColumnWidth(1, 180);

  // The norm is chosen from a list on a double-click, never typed.
  g.setCellState(NormRow, 1, GridCtrl::ReadOnly);
  // The fixed rows hold one value each, in column 1; nothing reads beside it.
  for (int row = NormRow; row < FirstEntryRow; ++row)
    for (int c = MinShareColumn; c <= MaxShareColumn; ++c)
      g.setCellState(row, c, GridCtrl::ReadOnly);

  const auto header = [&](int row, int col, const QString& text) {
    g.setItem(row, col, text, GridCtrl::VCenterSingleLine, bold);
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

  CChildView::fillGrid();
  g.setColumnWidth(1, 200);
}

void CReceiptView::documentChanged(const std::string& id, std::uint32_t flags, std::int32_t index) {
  GridCtrl& g = *grid();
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
  CChildView::documentChanged(id, flags, index);
}

void CReceiptView::markNormCell() {
  GridCtrl& g = *grid();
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

void CReceiptView::cellEdited(int row, int col) {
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

QString CReceiptView::editName(int row, int col) const {
  if (row >= FirstEntryRow) {
    const QString name = toQt(receipt().materialNameAt(row - FirstEntryRow));
    const QString what = col == ShareColumn      ? QStringLiteral("доля")
                         : col == MinShareColumn ? QStringLiteral("MIN доли")
                                                 : QStringLiteral("MAX доли");
    return QStringLiteral("%1 «%2»").arg(what, name);
  }
  return grid()->text(row, 0).toLower();
}

void CReceiptView::cellActivated(int row, int col) {
  if (row != NormRow || col != 1)
    return;
  const std::string id = choose(KindNorm);
  if (id.empty())
    return;
  const NormStorage* norms = NormStorage::instance();
  const NormRef norm = norms ? norms->lookupTyped(id) : NormRef();
  ownerFrame()->recordEdit(stepName("ГОСТ", norm ? norm->name() : std::string()),
                           [&] { receipt().setNorm(id); });
}

void CReceiptView::focusCellChanged(int row, int) {
  selectedEntry_ = row < FirstEntryRow ? -1 : row - FirstEntryRow;
  emit commandStateChanged();
}

std::string CReceiptView::choose(int kind) const {
  ChoiceDialog dialog(static_cast<DocumentKind>(kind), receipt(), const_cast<CReceiptView*>(this));
  Modal::run(dialog);
  return dialog.resultId();
}

Interaction& CReceiptView::interaction() const {
  // The main window owns the program's busy cursor and boxes; a view shown
  // without one still gets both.
  const Application* application = Application::instance();
  if (CMainFrame* main = application ? application->mainFrame() : nullptr)
    return main->interaction();
  static QtInteraction ownerless(nullptr);
  return ownerless;
}

void CReceiptView::removeSelectedMaterial() {
  if (!hasSelectedEntry())
    return;
  ownerFrame()->recordEdit(
      stepName("удаление из рецепта", receipt().materialNameAt(selectedEntry_)),
      [&] { receipt().removeMaterial(selectedEntry_); });
}

void CReceiptView::optimize() {
  // Every share the optimisation writes is one step: undone, the composition comes back whole.
  CompositionOutcome outcome;
  ownerFrame()->recordEdit(QStringLiteral("оптимизация состава"),
                           [&] { outcome = optimizeComposition(receipt(), interaction()); });
  if (outcome.status != CompositionStatus::Solved && outcome.status != CompositionStatus::Widened)
    return;
  const Receipt& r = receipt();
  showDone(QStringLiteral("Оптимизировано: «%1», цена смеси %2 при формфакторе %3")
               .arg(toQt(r.name()), formatValue(r.mixPrice()), formatValue(outcome.formFactor)));
}

void CReceiptView::showTradeoff() { TradeoffWindow::showFor(ownerFrame()); }

void CReceiptView::addMaterial() {
  const std::string id = choose(KindMaterial);
  if (id.empty())
    return;
  const MaterialStorage* materials = MaterialStorage::instance();
  const MaterialRef material = materials ? materials->lookupTyped(id) : MaterialRef();
  ownerFrame()->recordEdit(stepName("добавление", material ? material->name() : std::string()),
                           [&] { receipt().addMaterial(id); });
}

void CReceiptView::writeReport() {
  const Application* application = Application::instance();
  const QString folder = application ? application->programFolder() : QString();
  const std::string path = QFile::encodeName(folder + QStringLiteral("korvell.xls")).toStdString();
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

void CReceiptView::writePdfReport() {
  const ReceiptRef shown(document());
  QFileDialog dialog(this, QStringLiteral("Отчёт в PDF"), suggestedPdfName(shown->name()),
                     QStringLiteral("PDF (*.pdf);;Все файлы (*)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("pdf"));
  if (Modal::run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  const std::string pdf = QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
  const Application* application = Application::instance();
  const QString folder = application ? application->programFolder() : QString();
  const std::string path = QFile::encodeName(folder + QStringLiteral("korvell.xls")).toStdString();
  const auto driver = ReportDrivers::make(
      [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); },
      ReportDrivers::Workbook::Hidden);
  ReceiptReport().runToPdf(shown, path, pdf, *driver, interaction());
}
