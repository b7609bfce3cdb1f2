#include "exchange/DocumentExchange.h"

#include "CsvExport.h"
#include "undo/Edit.h"
#include "exchange/ExchangeMessages.h"
#include "exchange/ImportPreviewDialog.h"
#include "platform/LongWork.h"
#include "platform/MessageBox.h"
#include "platform/ModalSeam.h"
#include "platform/WindowServices.h"
#include "Storages.h"
#include "TableFile.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>


namespace {

const QString Failure = QStringLiteral("Ошибка!");
const QString Attention = QStringLiteral("Внимание!");
const QString TableFilter = QStringLiteral("Таблицы (*.csv *.ods *.xlsx *.txt);;Все файлы (*)");

// The one file the dialog ended with, or none when it was cancelled.
QString chosenFile(QFileDialog& dialog) {
  if (Modal::run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return {};
  return dialog.selectedFiles().constFirst();
}

std::string exportText(const Storage& storage, DocumentKind kind,
                       const std::vector<std::string>* ids) {
  std::string csv;
  switch (kind) {
  case KindMaterial:
    csv = exportCsv(static_cast<const MaterialStorage&>(storage), ids);
    break;
  case KindNorm:
    csv = exportCsv(static_cast<const NormStorage&>(storage), ids);
    break;
  case KindReceipt:
    csv = exportCsv(static_cast<const ReceiptStorage&>(storage), ids);
    break;
  case KindNone:
    break;
  }
  return csv;
}

// What the status line counts after an export, as "Экспортировано …: 3" has it.
QString exportedWhat(DocumentKind kind) {
  switch (kind) {
  case KindMaterial:
    return QStringLiteral("материалов");
  case KindNorm:
    return QStringLiteral("ГОСТов");
  case KindReceipt:
    return QStringLiteral("рецептов");
  case KindNone:
    break;
  }
  return QStringLiteral("документов");
}

// Refused rows are not imported; the user says whether the others are.
bool agreesToSkip(QWidget* parent, const ImportPreviewDialog& preview, const QString& fileName) {
  const MaterialRows& rows = preview.rows();
  if (rows.refused.empty())
    return true;
  return MessageBox::question(
             parent, Attention,
             QStringLiteral("В файле «%1» не приняты строки (%2). Первая из них — %3\n\n"
                            "Импортировать остальные материалы (%4)?")
                 .arg(fileName)
                 .arg(rows.refused.size())
                 .arg(refusalText(rows.refused.front(), preview.view()))
                 .arg(rows.materials.size())) == QMessageBox::Yes;
}

} // namespace

namespace DocumentExchange {

void importMaterials(QWidget* parent, MaterialStorage& materials, const WindowServices& services) {
  QFileDialog dialog(parent, QStringLiteral("Импорт материалов"), QString(), TableFilter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  const QString path = chosenFile(dialog);
  if (path.isEmpty())
    return;
  const QString fileName = QFileInfo(path).fileName();
  TableFile file;
  ImportView view;
  try {
    // Its busy cursor only: the read is one call, with nothing between to show.
    const LongWork wait(QString(), 1, services.interaction);
    file = readTableFile(QFile::encodeName(path).toStdString());
    view = chooseImport(file.table);
  } catch (const ExchangeError& error) {
    MessageBox::error(parent, Failure, tableErrorText(error, fileName));
    return;
  }
  // No layout gave a material: the preview would only show an empty table.
  if (view.rows.materials.empty()) {
    MessageBox::error(parent, Failure,
                      QString::fromStdString(noMaterialsText(view, fileName.toStdString())));
    return;
  }
  ImportPreviewDialog preview(std::move(file.table), std::move(view), fileName, parent);
  if (Modal::run(preview) != QDialog::Accepted || preview.rows().materials.empty() ||
      !agreesToSkip(parent, preview, fileName))
    return;
  const std::vector<MaterialValues>& rows = preview.rows().materials;
  LongWork work(QStringLiteral("Импортируются материалы из «%1»").arg(fileName), rows.size(),
                services.interaction);
  work.reached(0);
  std::vector<std::string> ids =
      addMaterials(materials, rows, [&work](std::size_t done) { work.reached(done); });
  services.done(QStringLiteral("Импортировано материалов: %1").arg(ids.size()));
  // The whole import is one step of the program's history.
  Edit::noteImport(services.history, fileName, materials, std::move(ids));
}

void exportCsv(QWidget* parent, const Storage& storage, DocumentKind kind,
               const WindowServices& services, const std::vector<std::string>* ids) {
  QFileDialog dialog(parent, QStringLiteral("Экспорт в CSV"), QString(),
                     QStringLiteral("CSV (*.csv);;Все файлы (*)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("csv"));
  const QString path = chosenFile(dialog);
  if (path.isEmpty())
    return;
  const QByteArray bytes = QByteArray::fromStdString(exportText(storage, kind, ids));
  // Written beside and renamed, so a full disk never leaves half a table over an old one.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
    MessageBox::error(parent, Failure,
                      QStringLiteral("Не удалось записать файл «%1»: %2.")
                          .arg(QFileInfo(path).fileName(), out.errorString()));
    return;
  }
  const qsizetype count =
      ids ? static_cast<qsizetype>(ids->size()) : static_cast<qsizetype>(storage.count());
  services.done(QStringLiteral("Экспортировано %1: %2, файл «%3»")
               .arg(exportedWhat(kind))
               .arg(count)
               .arg(QFileInfo(path).fileName()));
}

} // namespace DocumentExchange
