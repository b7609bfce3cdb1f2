#include "batch/BatchDialog.h"

#include "Libraries.h"
#include "platform/WindowServices.h"
#include "batch/BatchTableModel.h"
#include "grid/FormatValue.h"
#include "library/LibraryMessages.h"
#include "Material.h"
#include "platform/MessageBox.h"
#include "Norm.h"
#include "platform/QtText.h"
#include "Receipt.h"
#include "Storages.h"
#include "batch/WhatIfChange.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <set>

BatchDialog::BatchDialog(const MaterialRef& material, std::vector<ReceiptRef> receipts,
                         const WindowServices& services, QWidget* parent)
    : QDialog(parent), services_(services), material_(material), candidates_(std::move(receipts)),
      model_(new BatchTableModel(this)) {
  build(true);
  setWindowTitle(QStringLiteral("Что если: ") + labelText(material_->name()));
}

BatchDialog::BatchDialog(std::vector<ReceiptRef> receipts, const WindowServices& services,
                         QWidget* parent)
    : QDialog(parent), services_(services), candidates_(std::move(receipts)), model_(new BatchTableModel(this)) {
  build(false);
  setWindowTitle(QStringLiteral("Переоптимизация рецептов"));
  calculate();
}

BatchDialog::~BatchDialog() {
  // A worker still running would write into a result nobody reads.
  cancel_ = true;
  if (worker_.joinable())
    worker_.join();
}

void BatchDialog::build(bool whatIf) {
  auto* layout = new QVBoxLayout(this);
  if (whatIf) {
    auto* form = new QFormLayout;
    price_ = new QLineEdit(this);
    price_->setPlaceholderText(QStringLiteral("прежняя: ") +
                               formatValue(material_->pricePerTonne()));
    percent_ = new QLineEdit(this);
    percent_->setPlaceholderText(QStringLiteral("например, -5 или 12,5"));
    grading_ = new QLineEdit(this);
    grading_->setPlaceholderText(
        QStringLiteral("11 чисел, полные проходы от 0,071 до 40 мм; пусто — прежний"));
    form->addRow(QStringLiteral("Новая цена, руб/т:"), price_);
    form->addRow(QStringLiteral("или изменение цены, %:"), percent_);
    form->addRow(QStringLiteral("Новый зерновой состав:"), grading_);
    layout->addLayout(form);
  }
  auto* bar = new QHBoxLayout;
  calculate_ = new QPushButton(QStringLiteral("Рассчитать"), this);
  calculate_->setVisible(whatIf);
  progress_ = new QProgressBar(this);
  stop_ = new QPushButton(QStringLiteral("Прервать"), this);
  bar->addWidget(calculate_);
  bar->addWidget(progress_, 1);
  bar->addWidget(stop_);
  layout->addLayout(bar);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  view_ = new QTableView(splitter);
  view_->setModel(model_);
  view_->setSortingEnabled(true);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->verticalHeader()->hide();
  // Fixed row heights: a view would otherwise measure every row of a large batch.
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->horizontalHeader()->setSectionResizeMode(BatchTableModel::ReceiptColumn,
                                                  QHeaderView::Stretch);
  shares_ = new QTableWidget(0, 3, splitter);
  shares_->setHorizontalHeaderLabels(
      {QStringLiteral("Материал"), QStringLiteral("Доля до, %"), QStringLiteral("Доля после, %")});
  shares_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  shares_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(splitter, 1);
  summary_ = new QLabel(this);
  layout->addWidget(summary_);

  auto* buttons = new QHBoxLayout;
  applyAll_ = new QPushButton(QStringLiteral("Применить ко всем"), this);
  applyChosen_ = new QPushButton(QStringLiteral("Применить к выбранным"), this);
  close_ = new QPushButton(QStringLiteral("Закрыть без изменений"), this);
  buttons->addStretch(1);
  buttons->addWidget(applyAll_);
  buttons->addWidget(applyChosen_);
  buttons->addWidget(close_);
  layout->addLayout(buttons);

  poll_ = new QTimer(this);
  poll_->setInterval(50);
  connect(poll_, &QTimer::timeout, this, [this] { progress_->setValue(static_cast<int>(done_)); });
  connect(calculate_, &QPushButton::clicked, this, &BatchDialog::calculate);
  connect(stop_, &QPushButton::clicked, this, &BatchDialog::cancelCalculation);
  connect(applyAll_, &QPushButton::clicked, this, &BatchDialog::applyAll);
  connect(applyChosen_, &QPushButton::clicked, this, &BatchDialog::applyChosen);
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    showShares();
    updateButtons();
  });
  resize(860, 560);
  updateButtons();
}

void BatchDialog::showShares() {
  const QModelIndexList rows = view_->selectionModel()->selectedRows();
  shares_->setRowCount(0);
  if (rows.size() != 1)
    return;
  const std::size_t i = model_->itemAt(rows.front().row());
  const Receipt& receipt = *receipts_[i];
  const BatchOutcome& outcome = model_->row(i).outcome;
  shares_->setRowCount(receipt.entryCount());
  for (int k = 0; k < receipt.entryCount(); ++k) {
    const auto at = static_cast<std::size_t>(k);
    shares_->setItem(k, 0, new QTableWidgetItem(labelText(receipt.materialNameAt(k))));
    shares_->setItem(k, 1, new QTableWidgetItem(formatValue(receipt.shareAt(k))));
    shares_->setItem(k, 2, new QTableWidgetItem(formatValue(outcome.shares[at])));
  }
}

void BatchDialog::updateButtons() {
  const bool busy = running();
  stop_->setEnabled(busy);
  calculate_->setEnabled(!busy);
  applyAll_->setEnabled(resultsReady_ && !busy);
  applyChosen_->setEnabled(resultsReady_ && !busy && view_->selectionModel()->hasSelection());
}
