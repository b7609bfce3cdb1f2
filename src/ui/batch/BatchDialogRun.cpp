// The batch dialog's run on the worker threads and its apply, as one step of the history.
#include "batch/BatchDialog.h"

#include "Libraries.h"
#include "platform/WindowServices.h"
#include "batch/BatchTableModel.h"
#include "undo/Edit.h"
#include "grid/FormatValue.h"
#include "library/LibraryMessages.h"
#include "Material.h"
#include "platform/MessageBox.h"
#include "Norm.h"
#include "platform/QtText.h"
#include "Receipt.h"
#include "Storages.h"
#include "batch/WhatIfChange.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include <set>

namespace {

const QString Attention = QStringLiteral("Внимание!");

QString otherSeriesRefusal(const Material& material) {
  return QStringLiteral("«%1» просеян на другом ряде сит (%2 сит): новый зерновой состав на 11 "
                        "ситах ему не задать. Задайте его в окне материала.")
      .arg(labelText(material.name()))
      .arg(material.sieves().count());
}

} // namespace

bool BatchDialog::calculate() {
  if (running())
    return false;
  // Nothing shown is touched before the change is read: a refusal leaves the
  // table, its results and the receipts they index as they were.
  std::vector<ReceiptRef> receipts;
  std::vector<BatchItem> items;
  if (material_) {
    const TypedChange typed = readTypedChange(material_->pricePerTonne(), price_->text(),
                                              percent_->text(), grading_->text());
    if (!typed.change) {
      refuse(typed);
      return false;
    }
    // The typed grading is on the default eleven sieves, which such a
    // material does not take: applied it would change nothing.
    if (typed.change->passing && !material_->sieves().isDefault()) {
      refuse({std::nullopt, TypedChange::Field::Passing, otherSeriesRefusal(*material_)});
      return false;
    }
    change_ = *typed.change;
    const ChangedMaterial values = valuesAfter(*material_, change_);
    for (const ReceiptRef& receipt : candidates_)
      if (canOptimize(*receipt) && usesMaterial(*receipt, *material_)) {
        receipts.push_back(receipt);
        items.push_back(whatIfItem(*receipt, *material_, values));
      }
  } else {
    for (const ReceiptRef& receipt : candidates_)
      if (canOptimize(*receipt)) {
        receipts.push_back(receipt);
        items.push_back(batchItem(*receipt));
      }
  }
  receipts_ = std::move(receipts);
  start(std::move(items));
  return true;
}

void BatchDialog::refuse(const TypedChange& typed) {
  MessageBox::warning(this, Attention, typed.refusal);
  QLineEdit* field = typed.field == TypedChange::Field::Percent   ? percent_
                     : typed.field == TypedChange::Field::Passing ? grading_
                                                                  : price_;
  // Back where it was typed, ready to be typed over.
  field->setFocus(Qt::OtherFocusReason);
  field->selectAll();
}

void BatchDialog::start(std::vector<BatchItem> items) {
  model_->clear();
  resultsReady_ = false;
  items_ = std::move(items);
  cancel_ = false;
  done_ = 0;
  progress_->setRange(0, static_cast<int>(items_.size()));
  progress_->setValue(0);
  summary_->setText(QStringLiteral("Расчёт..."));
  poll_->start();
  shares_->setRowCount(0);
  failure_.clear();
  worker_ = std::thread([this] {
    // An exception leaving a thread ends the process, and every edit with it.
    try {
      result_ = solver_(
          items_, threads_, [this](std::size_t done) { done_ = done; }, &cancel_);
    } catch (const std::exception& error) {
      failure_ = errorText(error);
    } catch (...) {
      failure_ = QStringLiteral("неизвестная ошибка");
    }
    // Only the finished result crosses back; the documents stay on the window's thread.
    QMetaObject::invokeMethod(this, &BatchDialog::finishRun, Qt::QueuedConnection);
  });
  updateButtons();
}

void BatchDialog::cancelCalculation() { cancel_ = true; }

void BatchDialog::finishRun() {
  if (worker_.joinable())
    worker_.join();
  poll_->stop();
  if (!failure_.isEmpty() || result_.cancelled) {
    progress_->setValue(0);
    summary_->setText(failure_.isEmpty() ? QStringLiteral("Расчёт прерван, ничего не изменено.")
                                         : QStringLiteral("Расчёт не удался, ничего не изменено."));
    updateButtons();
    if (!failure_.isEmpty())
      MessageBox::error(this, QStringLiteral("Ошибка"),
                        QStringLiteral("Расчёт не удался: %1.").arg(failure_));
    emit calculationFinished();
    return;
  }
  progress_->setValue(progress_->maximum());
  std::vector<BatchTableModel::Row> rows;
  rows.reserve(receipts_.size());
  for (std::size_t i = 0; i < receipts_.size(); ++i) {
    const Receipt& receipt = *receipts_[i];
    rows.push_back({labelText(receipt.name()), labelText(receipt.norm()->name()),
                    receipt.mixPrice(), std::move(result_.outcomes[i])});
  }
  model_->setRows(std::move(rows));
  resultsReady_ = true;
  const std::size_t skipped = material_ ? 0 : candidates_.size() - receipts_.size();
  summary_->setText(QStringLiteral("Рецептов: %1").arg(receipts_.size()) +
                    (skipped
                         ? QStringLiteral(" (без ГОСТа или материалов пропущено: %1)").arg(skipped)
                         : QString()));
  updateButtons();
  emit calculationFinished();
}

void BatchDialog::applyAll() {
  std::vector<std::size_t> all(model_->size());
  for (std::size_t i = 0; i < all.size(); ++i)
    all[i] = i;
  apply(all);
}

void BatchDialog::applyChosen() {
  std::set<std::size_t> chosen;
  for (const QModelIndex& index : view_->selectionModel()->selectedRows())
    chosen.insert(model_->itemAt(index.row()));
  apply({chosen.begin(), chosen.end()});
}

void BatchDialog::apply(const std::vector<std::size_t>& items) {
  if (!resultsReady_ || running())
    return;
  std::vector<ReceiptRef> applied;
  for (const std::size_t i : items)
    applied.push_back(receipts_[i]);
  // The material's change and every receipt's new shares are one step.
  std::size_t recosted = 0;
  Edit::applyBatch(services_.history, services_.libraries, material_, applied, [&] {
    if (material_)
      applyChange(*material_, change_);
    for (const std::size_t i : items) {
      const BatchOutcome& outcome = model_->row(i).outcome;
      if (outcome.status == CompositionStatus::NoSolution ||
          outcome.status == CompositionStatus::NumericFailure)
        continue;
      ++recosted;
      Receipt& receipt = *receipts_[i];
      for (int k = 0; k < receipt.entryCount(); ++k)
        receipt.setShare(k, outcome.solved[static_cast<std::size_t>(k)] * 100);
      receipt.recomputePrice();
    }
  });
  // Receipts without a composition keep their shares: "2 из 3" says so.
  const QString counted = recosted == items.size()
                              ? QString::number(recosted)
                              : QStringLiteral("%1 из %2").arg(recosted).arg(items.size());
  services_.done(material_ ? QStringLiteral("Пересчитано рецептов: %1 (материал «%2»)")
                           .arg(counted, toQt(material_->name()))
                     : QStringLiteral("Переоптимизировано рецептов: %1").arg(counted));
  accept();
}
