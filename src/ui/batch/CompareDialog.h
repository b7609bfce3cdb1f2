#pragma once

#include "DocRef.h"
#include "graph/GraphPlot.h"

#include <QDialog>
#include <QFrame>

#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QTableWidget;

// Picks the receipts to compare: two to four of the library's, ticked in a
// list ordered as the folder panel orders them. The one ticked first leads:
// its norm and corridor are the comparison's. A receipt not wholly on the
// default sieves (its norm on another series, or a material measured on one)
// is refused beside the list: the comparison shows the eleven sieves only.
class ReceiptChooser : public QDialog {
  Q_OBJECT

public:
  static constexpr int FewestChosen = 2;
  static constexpr int MostChosen = 4;

  // preselected, when it is one of receipts, starts ticked.
  ReceiptChooser(std::vector<ReceiptRef> receipts, const ReceiptRef& preselected, QWidget* parent);

  // The ticked receipts in the order they were ticked.
  const std::vector<ReceiptRef>& chosen() const { return chosen_; }
  QListWidget* list() const { return list_; }
  QPushButton* okButton() const { return ok_; }
  QLabel* hintLabel() const { return hint_; }

private:
  void itemTicked(int row, bool ticked);
  // The first ticked receipt not wholly on the default series, or none.
  const ReceiptRef* firstOffTheDefaultSeries() const;

  std::vector<ReceiptRef> receipts_; // by row of the list
  std::vector<ReceiptRef> chosen_;
  QListWidget* list_;
  QLabel* hint_;
  QPushButton* ok_;
};

// The mix curves of the chosen receipts in one graph, over the first one's
// envelope and corridor.
class CompareGraph : public QFrame {
  Q_OBJECT

public:
  explicit CompareGraph(QWidget* parent = nullptr);
  GraphPlot& plot() { return plot_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  GraphPlot plot_;
};

// The chosen receipts side by side: the graph, and a table of each mix's
// passing per sieve beside the first norm's bounds, then each receipt's
// price, form factor and the share of every material any of them uses.
// What it shows is read once, when it opens: it is a look, not an editor.
class CompareDialog : public QDialog {
  Q_OBJECT

public:
  // The first row of the table after the sieves.
  static constexpr int PriceRow = SieveCount;
  static constexpr int FactorRow = SieveCount + 1;
  static constexpr int FirstShareRow = SieveCount + 2;
  // The receipts' columns start after the labels'; the bounds' follow them.
  static constexpr int FirstReceiptColumn = 1;
  // Coarse sieves first, as the document windows' grids have them.
  static constexpr int sieveOfRow(int row) { return SieveCount - 1 - row; }

  CompareDialog(std::vector<ReceiptRef> receipts, QWidget* parent);

  // Distinct from one another and from the envelope's green and the corridor's red.
  static QColor colourOf(std::size_t receipt);

  const std::vector<ReceiptRef>& receipts() const { return receipts_; }
  CompareGraph* graph() const { return graph_; }
  QTableWidget* table() const { return table_; }
  int lowerColumn() const { return FirstReceiptColumn + static_cast<int>(receipts_.size()); }
  int upperColumn() const { return lowerColumn() + 1; }

private:
  void fillTable();
  // The width that shows every column whole, without a horizontal scroll bar.
  int tableWidth() const;
  // Wide enough for the graph and the whole table, high enough for every
  // row, as far as the screen allows.
  void openWideEnough(QSplitter* splitter, int buttonsHeight);

  std::vector<ReceiptRef> receipts_;
  CompareGraph* graph_;
  QTableWidget* table_;
};
