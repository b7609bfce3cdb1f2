#pragma once

#include "BatchOptimize.h"

#include <QAbstractTableModel>
#include <QString>

#include <string>
#include <vector>

// The outcome of a batch, one row a receipt. Sorting reorders a list of row
// numbers over keys made once, so twenty thousand rows sort in milliseconds.
class BatchTableModel : public QAbstractTableModel {
  Q_OBJECT

public:
  enum Column {
    ReceiptColumn,
    NormColumn,
    BeforeColumn,
    AfterColumn,
    ChangeColumn,
    FactorColumn,
    StatusColumn,
    ColumnCount
  };
  struct Row {
    QString receipt, norm;
    double before = 0;
    BatchOutcome outcome;
  };

  explicit BatchTableModel(QObject* parent = nullptr);

  void setRows(std::vector<Row> rows);
  void clear();
  // The batch's item a row of the view shows.
  std::size_t itemAt(int row) const { return order_[static_cast<std::size_t>(row)]; }
  const Row& row(std::size_t item) const { return rows_[item]; }
  std::size_t size() const { return rows_.size(); }
  static QString statusText(CompositionStatus status);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

private:
  std::vector<Row> rows_;
  std::vector<std::string> receiptKeys_, normKeys_;
  std::vector<std::size_t> order_;
};
