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

// The materials a view of a table gives, as the preview shows them: one line
// a material, its row (or column) in the file first, then name, sieves,
// price, the powder flag and the densities. Read-only; rebuilt when the
// view changes. Every cell and heading gives its whole text as a tooltip.
class ImportRowsModel : public QAbstractTableModel {
  Q_OBJECT

public:
  explicit ImportRowsModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  void reset(const ImportView* view);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // The sieves of the view's series, each a column.
  int sieveCount() const;

private:
  QString text(const QModelIndex& index) const;
  QString heading(int section) const;

  const ImportView* view_ = nullptr;
};

// Shows what an import would bring in from one table before anything is
// changed: the layout found (materials in rows or in columns) and the heading
// row, the rows understood, the column taken for the name and for each
// sieve, whether the sieve columns are passing or residues, and the rows
// refused with the reason. The user may switch the layout, the heading row,
// the name column and the kind of the sieve values; OK is off while no row
// gives a material.
class ImportPreviewDialog : public QDialog {
  Q_OBJECT

public:
  // view is the one chooseImport found for fileTable.
  ImportPreviewDialog(Table fileTable, ImportView view, const QString& fileName,
                      QWidget* parent = nullptr);

  const ImportView& view() const { return view_; }
  const MaterialRows& rows() const { return view_.rows; }
  QComboBox* layoutBox() const { return layoutBox_; }
  QComboBox* headerBox() const { return headerBox_; }
  QComboBox* nameColumnBox() const { return nameBox_; }
  QComboBox* valuesBox() const { return valuesBox_; }
  QTableView* rowsView() const { return tableView_; }
  QListWidget* refusedList() const { return refused_; }
  QLabel* summaryLabel() const { return summary_; }

private:
  void relayout(TableLayout layout, std::size_t headerRow);
  void fillHeaderBox();
  void fillNameBox();
  void remap();
  void fitColumns();

  Table fileTable_;
  ImportView view_;
  QString fileName_;
  ImportRowsModel* model_;
  QComboBox* layoutBox_;
  QComboBox* headerBox_;
  QLabel* nameLabel_;
  QComboBox* nameBox_;
  QComboBox* valuesBox_;
  QLabel* summary_;
  QTableView* tableView_;
  QLabel* refusedLabel_;
  QListWidget* refused_;
  QDialogButtonBox* buttons_;
  bool filling_ = false; // the boxes are being refilled: their signals change nothing
};
