// The receipt's actions: choosing a norm or a material, removing one, the optimisation and the reports.
#include "documents/ReceiptGrid.h"

#include "ChangeFlags.h"
#include "documents/DocumentWindow.h"
#include "library/ChoiceDialog.h"
#include "undo/Edit.h"
#include "grid/FormatValue.h"
#include "grid/Grid.h"
#include "grid/GridShape.h"
#include "platform/ModalSeam.h"
#include "Material.h"
#include "Norm.h"
#include "platform/NormDepartureText.h"
#include "OptimizeComposition.h"
#include "platform/QtInteraction.h"
#include "platform/QtText.h"
#include "Receipt.h"
#include "ReceiptReport.h"
#include "exchange/ReportDrivers.h"
#include "batch/TradeoffWindow.h"
#include "Libraries.h"
#include "platform/WindowServices.h"
#include "Storages.h"
#include "grid/TypedNumber.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>

#include <array>

namespace {

// The receipt's name, a file name in the current folder even when it holds a slash.
QString suggestedPdfName(const std::string& name) {
  return toQt(name).replace(QLatin1Char('/'), QLatin1Char('_')) + QStringLiteral(".pdf");
}

} // namespace

void ReceiptGrid::cellActivated(int row, int col) {
  if (row != NormRow || col != 1)
    return;
  const std::string id = choose(KindNorm);
  if (id.empty())
    return;
  const NormStorage* norms = services().libraries ? services().libraries->norms() : nullptr;
  const NormRef norm = norms ? norms->lookupTyped(id) : NormRef();
  Edit::setField(ownerWindow()->editTarget(), "ГОСТ", norm ? norm->name() : std::string(),
                 [&] { receipt().setNorm(id); });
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
  Edit::removeEntry(ownerWindow()->editTarget(), receipt().materialNameAt(selectedEntry_),
                    [&] { receipt().removeMaterial(selectedEntry_); });
}

void ReceiptGrid::optimize() {
  // Every share the optimisation writes is one step: undone, the composition comes back whole.
  CompositionOutcome outcome;
  Edit::setField(ownerWindow()->editTarget(), QStringLiteral("оптимизация состава"),
                 [&] { outcome = optimizeComposition(receipt(), interaction()); });
  if (outcome.status != CompositionStatus::Solved && outcome.status != CompositionStatus::Widened)
    return;
  const Receipt& r = receipt();
  services().done(QStringLiteral("Оптимизировано: «%1», цена смеси %2 при формфакторе %3")
               .arg(toQt(r.name()), formatValue(r.mixPrice()), formatValue(outcome.formFactor)));
}

void ReceiptGrid::showTradeoff() { TradeoffWindow::showFor(ownerWindow()); }

void ReceiptGrid::addMaterial() {
  const std::string id = choose(KindMaterial);
  if (id.empty())
    return;
  const MaterialStorage* materials =
      services().libraries ? services().libraries->materials() : nullptr;
  const MaterialRef material = materials ? materials->lookupTyped(id) : MaterialRef();
  Edit::addEntry(ownerWindow()->editTarget(), material ? material->name() : std::string(),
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
