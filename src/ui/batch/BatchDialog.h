#pragma once

#include "BatchOptimize.h"
#include "DocRef.h"

#include <QDialog>

#include <QString>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

class BatchTableModel;
struct TypedChange;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTableWidget;
class QTimer;

// Re-optimises receipts on copies, away from the window's thread, and shows
// what each would become; the documents change only when the user applies.
// For a what-if the material's new price and grading are asked for first and
// only the receipts that use it are solved. While a batch runs the dialog
// answers the user: a bar shows how far it is and Cancel stops it; only the
// finished results come back to this thread.
struct WindowServices;

// Built in BatchDialog.cpp; run on the workers and applied in BatchDialogRun.cpp.
class BatchDialog : public QDialog {
  Q_OBJECT

public:
  // What-if for material: runs once the change is entered and "Рассчитать" is pressed.
  // services: the history the apply is recorded in, the libraries, the status line.
  BatchDialog(const MaterialRef& material, std::vector<ReceiptRef> receipts,
              const WindowServices& services, QWidget* parent);
  // The receipts re-optimised as they are; starts at once.
  BatchDialog(std::vector<ReceiptRef> receipts, const WindowServices& services, QWidget* parent);
  ~BatchDialog() override;

  // The number of threads a batch uses; 0 is one per core.
  void setThreads(unsigned threads) { threads_ = threads; }
  // What solves a batch on the worker thread: optimizeBatch, or a test's
  // stand-in. Whatever it throws is shown as the run's failure.
  using Solver = std::function<BatchResult(const std::vector<BatchItem>&, unsigned,
                                           const BatchProgress&, const std::atomic<bool>*)>;
  void setSolver(Solver solver) { solver_ = std::move(solver); }
  // Reads the change typed in, copies the receipts and starts the workers;
  // false with a message, the focus on the field refused and the dialog
  // otherwise as it was, when the change cannot be taken.
  bool calculate();
  void cancelCalculation();
  bool running() const { return worker_.joinable(); }
  bool hasResults() const { return resultsReady_; }
  // Writes the table's new values: the material's change, then the shares of
  // every row (all) or of the rows chosen in the table, as the window's
  // optimisation writes them; rows without a composition keep their shares.
  void applyAll();
  void applyChosen();

  const std::vector<ReceiptRef>& receipts() const { return receipts_; }
  BatchTableModel* table() const { return model_; }
  QTableView* view() const { return view_; }
  QLineEdit* priceEdit() const { return price_; }
  QLineEdit* percentEdit() const { return percent_; }
  QLineEdit* gradingEdit() const { return grading_; }
  QPushButton* calculateButton() const { return calculate_; }
  QPushButton* cancelButton() const { return stop_; }
  QPushButton* applyAllButton() const { return applyAll_; }
  QPushButton* applyChosenButton() const { return applyChosen_; }
  QTableWidget* sharesTable() const { return shares_; }
  QLabel* summary() const { return summary_; }

signals:
  void calculationFinished();

private:
  void build(bool whatIf);
  void refuse(const TypedChange& typed);
  void start(std::vector<BatchItem> items);
  void finishRun();
  void apply(const std::vector<std::size_t>& items);
  void showShares();
  void updateButtons();

  const WindowServices& services_;
  MaterialRef material_;
  MaterialChange change_;
  std::vector<ReceiptRef> receipts_; // of the batch's items, by index
  std::vector<ReceiptRef> candidates_;
  std::vector<BatchItem> items_;
  unsigned threads_ = 0;
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  std::atomic<std::size_t> done_{0};
  Solver solver_ = optimizeBatch;
  BatchResult result_; // written by the worker before it hands over
  QString failure_;    // the same, when the solver threw
  bool resultsReady_ = false;

  BatchTableModel* model_;
  QTableView* view_ = nullptr;
  QLineEdit* price_ = nullptr;
  QLineEdit* percent_ = nullptr;
  QLineEdit* grading_ = nullptr;
  QPushButton* calculate_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* applyAll_ = nullptr;
  QPushButton* applyChosen_ = nullptr;
  QPushButton* close_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QTableWidget* shares_ = nullptr;
  QLabel* summary_ = nullptr;
  QTimer* poll_ = nullptr;
};
