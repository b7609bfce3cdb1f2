#include "Application.h"
#include "BatchDialog.h"
#include "BatchTableModel.h"
#include "CMainFrame.h"
#include "ModalSeam.h"
#include "QtInteraction.h"
#include "ShellFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <bit>

using namespace shell;

namespace {

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Shares and price of every receipt, bit for bit.
std::vector<std::uint64_t> receiptBits() {
  std::vector<std::uint64_t> all;
  for (const auto& [id, ref] : ReceiptStorage::instance()->entries()) {
    const auto& receipt = static_cast<const Receipt&>(*ref.get());
    for (int k = 0; k < receipt.entryCount(); ++k)
      all.push_back(bits(receipt.shareAt(k)));
    all.push_back(bits(receipt.mixPrice()));
  }
  return all;
}

} // namespace

// The what-if and the re-optimisation on the sample library's materials and norm.
class TestBatchDialog : public QObject {
  Q_OBJECT

  QTemporaryDir settings;
  std::unique_ptr<QTemporaryDir> folder;
  std::unique_ptr<Application> app;
  std::string gravel;

  QByteArray libraryBytes() const {
    QByteArray all;
    for (const char* name : {"materials.storage", "norms.storage", "receipts.storage"})
      all += fileBytes(folder->filePath(QString::fromLatin1(name)));
    return all;
  }
  // Types a what-if into the dialog and waits for its table.
  static void calculate(BatchDialog& dialog, const QString& price, const QString& grading) {
    dialog.setThreads(3);
    dialog.priceEdit()->setText(price);
    dialog.gradingEdit()->setText(grading);
    dialog.calculateButton()->click();
    QVERIFY(waitFor([&] { return dialog.hasResults(); }));
  }

private slots:
  void init() {
    isolateSettings(settings.path());
    folder = std::make_unique<QTemporaryDir>();
    writeLibraries(folder->path(), [this](Storages& l) {
      const auto material = [&](const char* name, Grading passing, double price) {
        const std::string id = make(l.materials, name);
        Material& m = *l.materials.lookupTyped(id);
        for (int s = 0; s < SieveCount; ++s)
          m.setPassing(s, passing[s]);
        m.setPrice(price);
        return id;
      };
      gravel =
          material("Щебень гранитный фр. 5-20", {1, 1.5, 2, 2.5, 3, 4, 9, 48, 76, 96, 100}, 1450);
      const std::string screenings = material("Песок из отсевов дробления",
                                              {8, 12, 20, 32, 45, 62, 90, 100, 100, 100, 100}, 650);
      const std::string powder = material(
          "Минеральный порошок МП-1", {75, 85, 95, 100, 100, 100, 100, 100, 100, 100, 100}, 2200);
      const std::string sand =
          material("Песок природный", {2, 5, 18, 45, 70, 85, 96, 100, 100, 100, 100}, 480);
      const std::string normId = make(l.norms, "ГОСТ 9128-2013, тип А, плотная");
      Norm& norm = *l.norms.lookupTyped(normId);
      const Grading lower = {4, 6, 10, 14, 20, 28, 40, 62, 75, 90, 100};
      const Grading upper = {10, 12, 16, 20, 28, 38, 50, 100, 100, 100, 100};
      for (int s = 0; s < SieveCount; ++s) {
        norm.setUpper(s, upper[s]);
        norm.setLower(s, lower[s]);
      }
      const char* names[] = {"Смесь А-20", "Смесь А-20 с песком", "Смесь без щебня"};
      const std::vector<std::vector<std::string>> entries = {
          {gravel, screenings, powder}, {gravel, sand, screenings, powder}, {sand, powder}};
      for (std::size_t r = 0; r < entries.size(); ++r) {
        Receipt& receipt = *l.receipts.lookupTyped(make(l.receipts, names[r]));
        receipt.setNorm(normId);
        receipt.setFormFactor(0.7 + 0.1 * static_cast<double>(r));
        for (const std::string& id : entries[r]) {
          receipt.addMaterial(id);
          receipt.setShare(receipt.entryCount() - 1, 100.0 / entries[r].size());
        }
      }
    });
    app = startProgram(folder->path());
    QVERIFY(app);
    app->openDocument(KindMaterial, gravel);
  }
  void cleanup() {
    Modal::clearAnswers();
    app.reset();
  }

  // Applied, the table's values are what the receipts hold, and optimising
  // each again in its window changes nothing: the window agrees with the batch.
  void whatIfAppliesWhatTheTableShows() {
    std::vector<std::uint64_t> before;
    Modal::answerNext<BatchDialog>([&](BatchDialog& dialog) {
      calculate(dialog, QStringLiteral("1000,5"),
                QStringLiteral("1 1,5 2 2,5 3 4 12 50 80 97 100"));
      QCOMPARE(dialog.table()->size(), std::size_t{2}); // the receipt without gravel is not one
      before = receiptBits();
      dialog.applyAllButton()->click();
    });
    app->mainFrame()->runCommand(IdWhatIf);
    QCOMPARE(Modal::pendingAnswers(), 0);
    const Material& material = *MaterialStorage::instance()->lookupTyped(gravel);
    QCOMPARE(material.pricePerTonne(), 1000.5);
    QCOMPARE(material.passing()[6], 12.0);
    QVERIFY(receiptBits() != before);
    const std::vector<std::uint64_t> applied = receiptBits();
    for (const auto& [id, ref] : ReceiptStorage::instance()->entries()) {
      auto& receipt = static_cast<Receipt&>(*ref.get());
      QtInteraction interaction(app->mainFrame());
      Modal::answerEvery<QMessageBox>([](QMessageBox& box) { box.accept(); });
      optimizeComposition(receipt, interaction);
    }
    QCOMPARE(receiptBits(), applied);
  }

  void applyToTheChosenRowsOnly() {
    Modal::answerNext<BatchDialog>([&](BatchDialog& dialog) {
      calculate(dialog, QStringLiteral("900"), QString());
      dialog.view()->sortByColumn(BatchTableModel::ReceiptColumn, Qt::DescendingOrder);
      dialog.view()->selectRow(0);
      const std::size_t item = dialog.table()->itemAt(0);
      const Receipt& chosen = *dialog.receipts()[item];
      const Receipt& other = *dialog.receipts()[1 - item];
      const std::vector<double> otherShares = {other.shareAt(0), other.shareAt(1)};
      const BatchOutcome outcome = dialog.table()->row(item).outcome;
      dialog.applyChosenButton()->click();
      for (int k = 0; k < chosen.entryCount(); ++k)
        QCOMPARE(bits(chosen.shareAt(k)), bits(outcome.shares[static_cast<std::size_t>(k)]));
      QCOMPARE(bits(chosen.mixPrice()), bits(outcome.price));
      QCOMPARE(other.shareAt(0), otherShares[0]);
      QCOMPARE(other.shareAt(1), otherShares[1]);
    });
    app->mainFrame()->runCommand(IdWhatIf);
    QCOMPARE(Modal::pendingAnswers(), 0);
    // What was done, in one line of the status bar.
    QVERIFY2(app->mainFrame()->statusBar()->currentMessage().startsWith(
                 QStringLiteral("Пересчитано рецептов: 1 (материал «")),
             qPrintable(app->mainFrame()->statusBar()->currentMessage()));
  }

  // A re-optimisation applied says in the status bar how many receipts it gave
  // new shares: the one without a composition keeps its own.
  void reoptimisationAppliedIsOneLineInTheStatusBar() {
    Modal::answerNext<BatchDialog>([&](BatchDialog& dialog) {
      dialog.setThreads(3);
      dialog.calculateButton()->click();
      QVERIFY(waitFor([&] { return dialog.hasResults(); }));
      dialog.applyAllButton()->click();
    });
    app->mainFrame()->runCommand(IdReoptimize);
    QCOMPARE(Modal::pendingAnswers(), 0);
    QCOMPARE(app->mainFrame()->statusBar()->currentMessage(),
             QStringLiteral("Переоптимизировано рецептов: 2 из 3"));
  }

  // Stopped or discarded, nothing in memory and no byte on disk changes.
  void cancelOrDiscardChangesNothing() {
    const std::vector<std::uint64_t> before = receiptBits();
    Modal::answerNext<BatchDialog>([&](BatchDialog& dialog) {
      calculate(dialog, QStringLiteral("10"), QString());
      dialog.reject();
    });
    app->mainFrame()->runCommand(IdWhatIf);
    Modal::answerNext<BatchDialog>([&](BatchDialog& dialog) {
      dialog.cancelCalculation();
      QVERIFY(waitFor([&] { return !dialog.running(); }));
      dialog.reject();
    });
    app->mainFrame()->runCommand(IdReoptimize);
    QCOMPARE(Modal::pendingAnswers(), 0);
    QCOMPARE(receiptBits(), before);
    // Nothing done, nothing said.
    QCOMPARE(app->mainFrame()->statusBar()->currentMessage(), QString());
    QCOMPARE(MaterialStorage::instance()->lookupTyped(gravel)->pricePerTonne(), 1450.0);
    const QByteArray bytes = libraryBytes();
    app->saveLibraries();
    QCOMPARE(libraryBytes(), bytes);
  }
};

QTEST_MAIN(TestBatchDialog)
#include "tst_batchdialog.moc"
