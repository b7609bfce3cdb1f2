#include "shell/KorvellApp.h"
#include "batch/BatchDialog.h"
#include "batch/BatchTableModel.h"
#include "shell/MainWindow.h"
#include "platform/ModalSeam.h"
#include "platform/QtInteraction.h"
#include "ShellFixture.h"
#include "Material.h"
#include "SieveSet.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <bit>
#include <new>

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
  std::unique_ptr<KorvellApp> app;
  std::string gravel;

  QByteArray libraryBytes() const {
    QByteArray all;
    for (const char* name : {"materials.storage", "norms.storage", "receipts.storage"})
      all += fileBytes(folder->filePath(QString::fromLatin1(name)));
    return all;
  }
  // A failed check returns from a dialog's answer early: the dialog is closed
  // still, so the test fails instead of waiting on it.
  static auto closedAtTheEnd(BatchDialog& dialog) {
    return qScopeGuard([&dialog] {
      if (dialog.isVisible())
        dialog.reject();
    });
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
    app->mainWindow()->runCommand(IdWhatIf);
    QCOMPARE(Modal::pendingAnswers(), 0);
    const Material& material = *MaterialStorage::instance()->lookupTyped(gravel);
    QCOMPARE(material.pricePerTonne(), 1000.5);
    QCOMPARE(material.passing()[6], 12.0);
    QVERIFY(receiptBits() != before);
    const std::vector<std::uint64_t> applied = receiptBits();
    for (const auto& [id, ref] : ReceiptStorage::instance()->entries()) {
      auto& receipt = static_cast<Receipt&>(*ref.get());
      QtInteraction interaction(app->mainWindow());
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
    app->mainWindow()->runCommand(IdWhatIf);
    QCOMPARE(Modal::pendingAnswers(), 0);
    // What was done, in one line of the status bar.
    QVERIFY2(app->mainWindow()->statusBar()->currentMessage().startsWith(
                 QStringLiteral("Пересчитано рецептов: 1 (материал «")),
             qPrintable(app->mainWindow()->statusBar()->currentMessage()));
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
    app->mainWindow()->runCommand(IdReoptimize);
    QCOMPARE(Modal::pendingAnswers(), 0);
    QCOMPARE(app->mainWindow()->statusBar()->currentMessage(),
             QStringLiteral("Переоптимизировано рецептов: 2 из 3"));
  }

  // A calculation refused after one that worked leaves the dialog as it was:
  // its rows can be looked at and applied, with the change they were found for.
  void aRefusedCalculationKeepsTheResultsShown() {
    Modal::answerNext<BatchDialog>(
        [&](BatchDialog& dialog) {
          const auto closed = closedAtTheEnd(dialog);
          calculate(dialog, QStringLiteral("1000"), QString());
          const std::size_t rows = dialog.table()->size();
          const std::vector<ReceiptRef> receipts = dialog.receipts();
          dialog.percentEdit()->setText(QStringLiteral("5"));
          Modal::clearShown();
          QTest::mouseClick(dialog.calculateButton(), Qt::LeftButton);
          QCOMPARE(Modal::shownBoxes().size(), 1);
          QVERIFY(!dialog.running());
          QVERIFY(dialog.hasResults());
          QCOMPARE(dialog.table()->size(), rows);
          QCOMPARE(dialog.receipts().size(), receipts.size());
          QTableView* view = dialog.view();
          QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                            view->visualRect(view->model()->index(0, 0)).center());
          const Receipt& shown = *dialog.receipts()[dialog.table()->itemAt(0)];
          QCOMPARE(dialog.sharesTable()->rowCount(), shown.entryCount());
          dialog.applyAllButton()->click();
        },
        Modal::Show::Visible);
    app->mainWindow()->runCommand(IdWhatIf);
    QCOMPARE(Modal::pendingAnswers(), 0);
    QCOMPARE(MaterialStorage::instance()->lookupTyped(gravel)->pricePerTonne(), 1000.0);
  }

  void whatIfRefusesWhatItCannotTake_data() {
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("grading");
    QTest::addColumn<int>("field"); // 0 price, 1 percent, 2 grading
    QTest::addColumn<QString>("message");
    const auto refused = [](const char* name, const char* price, const char* percent,
                            const QString& grading, int field, const QString& message) {
      QTest::newRow(name) << QString::fromUtf8(price) << QString::fromUtf8(percent) << grading
                          << field << message;
    };
    const QString range = QStringLiteral("от 0 до 10\u00A0000\u00A0000 руб/т");
    const QString sieves = QStringLiteral("1 1,5 2 2,5 3 4 12 50 80 97 ");
    const QString price = QStringLiteral("Новая цена должна быть ") + range;
    refused("not a number", "abc", "", {}, 0, "Новая цена «abc» — не число.");
    refused("a number and more", "12abc", "", {}, 0, "Новая цена «12abc» — не число.");
    refused("below nothing", "-0,01", "", {}, 0, price + ", а указано «-0,01».");
    refused("above the import's limit", "10000000,01", "", {}, 0,
            price + ", а указано «10000000,01».");
    refused("huge", "1e300", "", {}, 0, price + ", а указано «1e300».");
    refused("infinity", "inf", "", {}, 0, "Новая цена «inf» — не число.");
    refused("percent not a number", "", "пять", {}, 1, "Изменение цены «пять» — не число.");
    refused("a fall of everything", "", "-100", {}, 1,
            "Цена может уменьшиться меньше чем на 100 %, а указано «-100» %.");
    refused("a fall below nothing", "", "-150", {}, 1,
            "Цена может уменьшиться меньше чем на 100 %, а указано «-150» %.");
    refused("a rise past the limit", "", "1e300", {}, 1,
            "С изменением на «1e300» % цена вышла бы за пределы " + range + ".");
    refused("both prices", "900", "5", {}, 1,
            "Укажите либо новую цену, либо изменение в процентах.");
    refused("a sieve not a number", "", "", sieves + "сто", 2,
            "В зерновом составе «сто» — не число.");
    refused("a sieve above 100", "", "", sieves + "100,5", 2,
            "Полный проход «100,5» вне пределов от 0 до 100 %.");
    refused("too few sieves", "", "", "1 2 3", 2, "Зерновой состав — это 11 чисел, а вставлено 3.");
    refused("nothing typed", " ", "", {}, 0,
            "Укажите новую цену, изменение цены в процентах или новый зерновой состав.");
  }
  // Refused where it was typed, with the reason; nothing is calculated.
  void whatIfRefusesWhatItCannotTake() {
    QFETCH(QString, price);
    QFETCH(QString, percent);
    QFETCH(QString, grading);
    QFETCH(int, field);
    QFETCH(QString, message);
    Modal::answerNext<BatchDialog>(
        [&](BatchDialog& dialog) {
          const auto closed = closedAtTheEnd(dialog);
          dialog.priceEdit()->setText(price);
          dialog.percentEdit()->setText(percent);
          dialog.gradingEdit()->setText(grading);
          Modal::clearShown();
          QVERIFY(!dialog.calculate());
          QCOMPARE(Modal::shownBoxes().size(), 1);
          QCOMPARE(Modal::shownBoxes().front().text, message);
          QVERIFY(!dialog.running());
          QVERIFY(!dialog.hasResults());
          QVERIFY(!dialog.applyAllButton()->isEnabled());
          QLineEdit* fields[] = {dialog.priceEdit(), dialog.percentEdit(), dialog.gradingEdit()};
          QCOMPARE(dialog.focusWidget(), fields[field]);
        },
        Modal::Show::Visible);
    app->mainWindow()->runCommand(IdWhatIf);
    QCOMPARE(Modal::pendingAnswers(), 0);
  }

  // A material measured on another series takes no grading typed on the
  // eleven sieves (applied, it would change nothing): refused beside the
  // field; a new price alone is calculated.
  void whatIfOfAMaterialOnAnotherSeriesTakesAPriceOnly() {
    Material& material = *MaterialStorage::instance()->lookupTyped(gravel);
    const SieveSet series = standardSieveSets()[1].sieves;
    material.setSieves(series);
    material.setMeasuredPassing(0, 0); // measured at 0.063 mm, so its receipts optimise
    Modal::answerNext<BatchDialog>(
        [&](BatchDialog& dialog) {
          const auto closed = closedAtTheEnd(dialog);
          dialog.gradingEdit()->setText(QStringLiteral("1 2 3 4 5 6 7 8 9 10 100"));
          Modal::clearShown();
          QVERIFY(!dialog.calculate());
          QCOMPARE(Modal::shownBoxes().size(), 1);
          QCOMPARE(Modal::shownBoxes().front().text,
                   QStringLiteral("«Щебень гранитный фр. 5-20» просеян на другом ряде сит (13 сит): "
                                  "новый зерновой состав на 11 ситах ему не задать. Задайте его в "
                                  "окне материала."));
          QCOMPARE(dialog.focusWidget(), dialog.gradingEdit());
          QVERIFY(!dialog.hasResults());
          calculate(dialog, QStringLiteral("1000"), QString());
        },
        Modal::Show::Visible);
    app->mainWindow()->runCommand(IdWhatIf);
    QCOMPARE(Modal::pendingAnswers(), 0);
  }

  // The ends of what is taken are taken.
  void whatIfTakesTheLimits_data() {
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<double>("applied");
    QTest::newRow("free") << QStringLiteral("0") << QString() << 0.0;
    QTest::newRow("the import's limit, thousands apart")
        << QStringLiteral("10 000 000") << QString() << 1e7;
    QTest::newRow("almost all off") << QString() << QStringLiteral("-99,5") << 7.25;
  }
  void whatIfTakesTheLimits() {
    QFETCH(QString, price);
    QFETCH(QString, percent);
    QFETCH(double, applied);
    Modal::answerNext<BatchDialog>([&](BatchDialog& dialog) {
      dialog.percentEdit()->setText(percent);
      calculate(dialog, price, QString());
      dialog.applyAllButton()->click();
    });
    app->mainWindow()->runCommand(IdWhatIf);
    QCOMPARE(Modal::pendingAnswers(), 0);
    QCOMPARE(MaterialStorage::instance()->lookupTyped(gravel)->pricePerTonne(), applied);
  }

  // Whatever the solver throws on its thread comes back as one message; the
  // program goes on and the dialog can calculate again.
  void aFailingSolverIsAMessage() {
    Modal::answerNext<BatchDialog>([&](BatchDialog& dialog) {
      dialog.setSolver([](const std::vector<BatchItem>&, unsigned, const BatchProgress&,
                          const std::atomic<bool>*) -> BatchResult { throw std::bad_alloc(); });
      Modal::clearShown();
      dialog.priceEdit()->setText(QStringLiteral("900"));
      QVERIFY(dialog.calculate());
      QVERIFY(waitFor([&] { return !dialog.running() && !Modal::shownBoxes().isEmpty(); }));
      QCOMPARE(Modal::shownBoxes().front().text,
               QStringLiteral("Расчёт не удался: не хватает памяти."));
      QVERIFY(!dialog.hasResults());
      QVERIFY(!dialog.applyAllButton()->isEnabled());
      dialog.setSolver(optimizeBatch);
      calculate(dialog, QStringLiteral("900"), QString());
      QCOMPARE(dialog.table()->size(), std::size_t{2});
    });
    app->mainWindow()->runCommand(IdWhatIf);
    QCOMPARE(Modal::pendingAnswers(), 0);
  }

  // Stopped or discarded, nothing in memory and no byte on disk changes.
  void cancelOrDiscardChangesNothing() {
    const std::vector<std::uint64_t> before = receiptBits();
    Modal::answerNext<BatchDialog>([&](BatchDialog& dialog) {
      calculate(dialog, QStringLiteral("10"), QString());
      dialog.reject();
    });
    app->mainWindow()->runCommand(IdWhatIf);
    Modal::answerNext<BatchDialog>([&](BatchDialog& dialog) {
      dialog.cancelCalculation();
      QVERIFY(waitFor([&] { return !dialog.running(); }));
      dialog.reject();
    });
    app->mainWindow()->runCommand(IdReoptimize);
    QCOMPARE(Modal::pendingAnswers(), 0);
    QCOMPARE(receiptBits(), before);
    // Nothing done, nothing said.
    QCOMPARE(app->mainWindow()->statusBar()->currentMessage(), QString());
    QCOMPARE(MaterialStorage::instance()->lookupTyped(gravel)->pricePerTonne(), 1450.0);
    const QByteArray bytes = libraryBytes();
    app->saveLibraries();
    QCOMPARE(libraryBytes(), bytes);
  }

  // A re-optimisation of every receipt is one step of the program's history:
  // undone, every receipt's shares and price are back bit for bit; redone,
  // the optimised ones.
  void reoptimisationIsOneStep() {
    const std::vector<std::uint64_t> before = receiptBits();
    Modal::answerNext<BatchDialog>([&](BatchDialog& dialog) {
      QVERIFY(waitFor([&] { return dialog.hasResults(); }));
      dialog.applyAllButton()->click();
    });
    app->mainWindow()->runCommand(IdReoptimize);
    QCOMPARE(Modal::pendingAnswers(), 0);
    const std::vector<std::uint64_t> applied = receiptBits();
    QVERIFY(applied != before);
    QAction* undo = app->mainWindow()->action(IdUndo);
    QCOMPARE(undo->text(), QStringLiteral("О&тменить: переоптимизация рецептов: 3"));
    app->mainWindow()->runCommand(IdUndo);
    QCOMPARE(receiptBits(), before);
    QVERIFY(!undo->isEnabled());
    app->mainWindow()->runCommand(IdRedo);
    QCOMPARE(receiptBits(), applied);
  }
};

QTEST_MAIN(TestBatchDialog)
#include "tst_batchdialog.moc"
