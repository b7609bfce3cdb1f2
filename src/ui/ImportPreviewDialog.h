#pragma once

#include "MaterialImport.h"
#include "Table.h"

#include <QAbstractTableModel>
#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QListWidget;
class QTableView;

// The materials the rows of a table give, as the preview shows them: one
// line a material, the file's row first, then name, sieves, price, the
// powder flag and the densities. Read-only; rebuilt when the columns change.
class ImportRowsModel : public QAbstractTableModel {
  Q_OBJECT

public:
  explicit ImportRowsModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  void reset(const Table* table, const MaterialColumns& columns, const MaterialRows* rows);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
  const Table* table_ = nullptr;
  MaterialColumns columns_;
  const MaterialRows* rows_ = nullptr;
};

// Shows what an import would bring in from one table before anything is
// changed: the rows understood, the column taken for the name and for each
// sieve, whether the sieve columns are passing or residues, and the rows
// refused with the reason. The user may pick the name column and the kind
// of the sieve values; OK is off while no row gives a material.
class ImportPreviewDialog : public QDialog {
  Q_OBJECT

public:
  ImportPreviewDialog(Table table, const QString& fileName, QWidget* parent = nullptr);

  const Table& table() const { return table_; }
  const MaterialColumns& columns() const { return columns_; }
  const MaterialRows& rows() const { return rows_; }
  QComboBox* nameColumnBox() const { return nameBox_; }
  QComboBox* valuesBox() const { return valuesBox_; }
  QTableView* rowsView() const { return view_; }
  QListWidget* refusedList() const { return refused_; }
  QLabel* summaryLabel() const { return summary_; }

private:
  void remap();

  Table table_;
  QString fileName_;
  MaterialColumns columns_;
  MaterialRows rows_;
  ImportRowsModel* model_;
  QComboBox* nameBox_;
  QComboBox* valuesBox_;
  QLabel* summary_;
  QTableView* view_;
  QListWidget* refused_;
  QDialogButtonBox* buttons_;
};
