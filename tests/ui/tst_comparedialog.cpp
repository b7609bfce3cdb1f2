#include "shell/KorvellApp.h"
#include "shell/MainWindow.h"
#include "batch/CompareDialog.h"
#include "grid/FormatValue.h"
#include "GridFit.h"
#include "platform/ModalSeam.h"
#include "OffscreenScreen.h"
#include "platform/QtText.h"
#include "ShellFixture.h"
#include "Norm.h"
#include "Receipt.h"
#include "SieveSet.h"

#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace shell;

namespace {

const Receipt* receiptNamed(const QString& name) {
  for (const auto& [id, ref] : ReceiptStorage::instance()->entries())
    if (toQt(ref->name()) == name)
      return static_cast<const Receipt*>(ref.get());
  return nullptr;
}

void tick(ReceiptChooser& chooser, const QString& name, bool on = true) {
  const QList<QListWidgetItem*> found = chooser.list()->findItems(name, Qt::MatchExactly);
  QCOMPARE(found.size(), 1);
  found.front()->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

QString cell(const QTableWidget* table, int row, int column) {
  const QTableWidgetItem* item = table->item(row, column);
  return item ? item->text() : QString();
}

int countOf(const QImage& image, const QColor& colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      n += QColor(image.pixel(x, y)) == colour;
  return n;
}

} // namespace

// Receipts side by side, over five receipts of two norms.
class TestCompareDialog : public QObject {
  Q_OBJECT

  QTemporaryDir settings;
  std::unique_ptr<QTemporaryDir> folder;
  std::unique_ptr<KorvellApp> app;

public:
  static void initMain() { useOffscreenScreen(1600, 1000); }

private slots:
  void init() {
    isolateSettings(settings.path());
    folder = std::make_unique<QTemporaryDir>();
    writeLibraries(folder->path(), [](Storages& l) {
      const auto material = [&](const char* name, Grading passing, double price) {
        const std::string id = make(l.materials, name);
        Material& m = *l.materials.lookupTyped(id);
        for (int s = 0; s < SieveCount; ++s)
          m.setPassing(s, passing[s]);
        m.setPrice(price);
        return id;
      };
      const std::string gravel =
          material("Щебень гранитный фр. 5-20", {1, 1.5, 2, 2.5, 3, 4, 9, 48, 76, 96, 100}, 1450);
      const std::string screenings = material("Песок из отсевов дробления",
                                              {8, 12, 20, 32, 45, 62, 90, 100, 100, 100, 100}, 650);
      const std::string powder = material(
          "Минеральный порошок МП-1", {75, 85, 95, 100, 100, 100, 100, 100, 100, 100, 100}, 2200);
      const std::string sand =
          material("Песок природный", {2, 5, 18, 45, 70, 85, 96, 100, 100, 100, 100}, 480);
      const auto norm = [&](const char* name, Grading lower, Grading upper) {
        const std::string id = make(l.norms, name);
        Norm& n = *l.norms.lookupTyped(id);
        for (int s = 0; s < SieveCount; ++s) {
          n.setUpper(s, upper[s]);
          n.setLower(s, lower[s]);
        }
        return id;
      };
      const std::string dense =
          norm("ГОСТ 9128-2013, тип А", {4, 6, 10, 14, 20, 28, 40, 62, 75, 90, 100},
               {10, 12, 16, 20, 28, 38, 50, 100, 100, 100, 100});
      const std::string sandy =
          norm("ГОСТ 9128-2013, тип Г", {8, 10, 16, 25, 38, 55, 80, 100, 100, 100, 100},
               {16, 22, 30, 45, 60, 80, 100, 100, 100, 100, 100});
      struct Made {
        const char* name;
        std::string norm;
        double factor;
        std::vector<std::pair<std::string, double>> shares;
      };
      const Made made[] = {
          {"Смесь А", dense, 0.7, {{gravel, 55}, {screenings, 38}, {powder, 7}}},
          {"Смесь Б", sandy, 0.9, {{sand, 70}, {screenings, 24}, {powder, 6}}},
          {"Смесь В", dense, 0.8, {{gravel, 40}, {sand, 25}, {screenings, 30}, {powder, 5}}},
          {"Смесь Г", dense, 0.75, {{gravel, 70}, {screenings, 25}, {powder, 5}}},
          {"Смесь Д", sandy, 0.85, {{sand, 90}, {powder, 10}}},
      };
      for (const Made& m : made) {
        Receipt& receipt = *l.receipts.lookupTyped(make(l.receipts, m.name));
        receipt.setNorm(m.norm);
        receipt.setFormFactor(m.factor);
        for (const auto& [id, share] : m.shares) {
          receipt.addMaterial(id);
          receipt.setShare(receipt.entryCount() - 1, share);
        }
      }
    });
    app = startProgram(folder->path());
    QVERIFY(app);
  }
  void cleanup() {
    Modal::clearAnswers();
    Modal::clearShown();
    app.reset();
  }

  // OK only for two to four receipts; the receipt selected in the tree starts
  // ticked and leads; a cancelled choice shows no comparison.
  void theChooserTakesTwoToFour() {
    const Receipt* selected = receiptNamed(QStringLiteral("Смесь В"));
    LibraryTree* tree = app->mainWindow()->folderPanel()->tree(KindReceipt);
    app->mainWindow()->folderPanel()->showTree(tree);
    tree->setFocus();
    tree->setCurrentIndex(tree->indexById(selected->id()));
    QVERIFY(waitFor([&] { return app->selectedId() == selected->id(); }));
    Modal::answerNext<ReceiptChooser>([&](ReceiptChooser& chooser) {
      QCOMPARE(chooser.chosen().size(), std::size_t{1});
      QVERIFY(!chooser.okButton()->isEnabled());
      const QStringList others = {"Смесь А", "Смесь Б", "Смесь Г", "Смесь Д"};
      const QList<bool> allowed = {true, true, true, false}; // two, three, four, five ticked
      for (int i = 0; i < others.size(); ++i) {
        tick(chooser, others[i]);
        QCOMPARE(chooser.okButton()->isEnabled(), allowed[i]);
      }
      tick(chooser, others[1], false);
      QVERIFY(chooser.okButton()->isEnabled());
      QCOMPARE(chooser.chosen().size(), std::size_t{4});
      QCOMPARE(chooser.chosen()[0].get(), selected);
      QCOMPARE(chooser.chosen()[2].get(), receiptNamed(others[2]));
      chooser.reject();
    });
    app->mainWindow()->runCommand(IdCompareReceipts);
    QCOMPARE(Modal::pendingAnswers(), 0);
    QCOMPARE(Modal::shown().size(), 1);
  }

  // A receipt whose norm is on another series is refused beside the list,
  // named: the comparison would show its mix carried to the eleven sieves.
  void theChooserRefusesAReceiptOnAnotherSeries() {
    Norm& sandy = *receiptNamed(QStringLiteral("Смесь Б"))->norm();
    sandy.setSieves(standardSieveSets()[1].sieves);
    Modal::answerNext<ReceiptChooser>([&](ReceiptChooser& chooser) {
      tick(chooser, QStringLiteral("Смесь А"));
      tick(chooser, QStringLiteral("Смесь Б"));
      QVERIFY(!chooser.okButton()->isEnabled());
      QCOMPARE(chooser.hintLabel()->text(),
               QStringLiteral("У рецепта «Смесь Б» другой ряд сит: сравнение показывает рецепты "
                              "только на 11 ситах."));
      tick(chooser, QStringLiteral("Смесь Б"), false);
      tick(chooser, QStringLiteral("Смесь В"));
      QVERIFY(chooser.okButton()->isEnabled());
      QCOMPARE(chooser.hintLabel()->text(), QStringLiteral("Отмечено: 2."));
      chooser.reject();
    });
    app->mainWindow()->runCommand(IdCompareReceipts);
    QCOMPARE(Modal::pendingAnswers(), 0);
  }

  // The receipt ticked first leads: its bounds are the table's, whatever the list's order.
  void theTableAndTheGraphShowTheChosen_data() {
    QTest::addColumn<QStringList>("names");
    QTest::newRow("two, the second in the list first") << QStringList({"Смесь Б", "Смесь А"});
    QTest::newRow("four") << QStringList({"Смесь А", "Смесь В", "Смесь Г", "Смесь Д"});
  }
  void theTableAndTheGraphShowTheChosen() {
    QFETCH(QStringList, names);
    std::vector<const Receipt*> receipts;
    for (const QString& name : names) {
      receipts.push_back(receiptNamed(name));
      QVERIFY(receipts.back());
    }
    Modal::answerNext<ReceiptChooser>([&](ReceiptChooser& chooser) {
      for (const QString& name : names)
        tick(chooser, name);
      chooser.okButton()->click();
    });
    Modal::answerNext<CompareDialog>([&](CompareDialog& dialog) {
      const QTableWidget* table = dialog.table();
      const int n = static_cast<int>(receipts.size());
      QCOMPARE(table->columnCount(), CompareDialog::FirstReceiptColumn + n + 2);
      const Receipt& first = *receipts.front();
      for (int row = 0; row < SieveCount; ++row) {
        const int s = CompareDialog::sieveOfRow(row);
        QCOMPARE(cell(table, row, 0), QString::fromLatin1(SieveLabels[s]));
        QCOMPARE(cell(table, row, dialog.lowerColumn()), formatValue(first.envelopeLower()[s]));
        QCOMPARE(cell(table, row, dialog.upperColumn()), formatValue(first.envelopeUpper()[s]));
      }
      QCOMPARE(cell(table, 0, 0), QStringLiteral("40"));
      QSet<QString> materialRows;
      for (int r = 0; r < n; ++r) {
        const Receipt& receipt = *receipts[static_cast<std::size_t>(r)];
        const int column = CompareDialog::FirstReceiptColumn + r;
        QCOMPARE(table->horizontalHeaderItem(column)->text(), names[r]);
        for (int row = 0; row < SieveCount; ++row)
          QCOMPARE(cell(table, row, column),
                   formatValue(receipt.mixPassing()[CompareDialog::sieveOfRow(row)]));
        QCOMPARE(cell(table, CompareDialog::PriceRow, column), formatValue(receipt.mixPrice()));
        QCOMPARE(cell(table, CompareDialog::FactorRow, column), formatValue(receipt.formFactor()));
        // Each share on its material's row, and nothing where a receipt lacks the material.
        int shares = 0;
        for (int row = CompareDialog::FirstShareRow; row < table->rowCount(); ++row) {
          const QString label = cell(table, row, 0);
          materialRows.insert(label);
          const QString shown = cell(table, row, column);
          int k = 0;
          while (k < receipt.entryCount() && !label.endsWith(toQt(receipt.materialNameAt(k))))
            ++k;
          QCOMPARE(shown, k < receipt.entryCount() ? formatValue(receipt.shareAt(k)) : QString());
          shares += !shown.isEmpty();
        }
        QCOMPARE(shares, receipt.entryCount());
      }
      QCOMPARE(materialRows.size(), table->rowCount() - CompareDialog::FirstShareRow);

      // Every mix in a colour of its own, none of them the envelope's or the corridor's.
      dialog.layout()->activate();
      const QImage image = dialog.graph()->grab().toImage();
      QSet<QRgb> colours;
      for (int r = 0; r < n; ++r) {
        const QColor colour = CompareDialog::colourOf(static_cast<std::size_t>(r));
        QVERIFY2(countOf(image, colour) > 100, qPrintable(names[r]));
        colours.insert(colour.rgb());
      }
      QCOMPARE(colours.size(), n);
      QVERIFY(!colours.contains(QColor(0, 192, 0).rgb()) &&
              !colours.contains(QColor(255, 0, 0).rgb()));
      QVERIFY(countOf(image, QColor(255, 0, 0)) > 0); // the first one's corridor
      dialog.reject();
    });
    app->mainWindow()->runCommand(IdCompareReceipts);
    QCOMPARE(Modal::pendingAnswers(), 0);
  }

  // Every column as wide as its header and cells need; the dialog opens wide
  // enough for the graph and the whole table, on the screen.
  void theTableShowsWhole_data() {
    QTest::addColumn<QStringList>("names");
    QTest::newRow("two") << QStringList({"Смесь А", "Смесь Б"});
    QTest::newRow("four") << QStringList({"Смесь А", "Смесь В", "Смесь Г", "Смесь Д"});
  }
  void theTableShowsWhole() {
    QFETCH(QStringList, names);
    Modal::answerNext<ReceiptChooser>([&](ReceiptChooser& chooser) {
      for (const QString& name : names)
        tick(chooser, name);
      chooser.okButton()->click();
    });
    Modal::answerNext<CompareDialog>(
        [&](CompareDialog& dialog) {
          // Closed whatever fails, or the test would wait on it.
          const auto closing = qScopeGuard([&] { dialog.reject(); });
          QVERIFY(QTest::qWaitForWindowExposed(&dialog));
          const QTableWidget* table = dialog.table();
          for (int column = 0; column < table->columnCount(); ++column)
            QVERIFY2(table->columnWidth(column) >= gridfit::columnWidthToShow(table, column),
                     qPrintable(QStringLiteral("column %1: %2 for %3")
                                    .arg(column)
                                    .arg(table->columnWidth(column))
                                    .arg(gridfit::columnWidthToShow(table, column))));
          QVERIFY(waitFor([&] { return !table->horizontalScrollBar()->isVisible(); }));
          QVERIFY(dialog.graph()->width() >= dialog.graph()->sizeHint().width() / 2);
          QVERIFY(dialog.screen()->availableGeometry().contains(dialog.frameGeometry()));
        },
        Modal::Show::Visible);
    app->mainWindow()->runCommand(IdCompareReceipts);
    QCOMPARE(Modal::pendingAnswers(), 0);
  }

  // Comparing takes two receipts at least.
  void onlyWithTwoReceipts() {
    MainWindow* frame = app->mainWindow();
    ReceiptStorage& receipts = *ReceiptStorage::instance();
    while (receipts.count() > 2)
      receipts.remove(receipts.entries().begin()->first);
    frame->updateCommands();
    QVERIFY(frame->action(IdCompareReceipts)->isEnabled());
    receipts.remove(receipts.entries().begin()->first);
    frame->updateCommands();
    QVERIFY(!frame->action(IdCompareReceipts)->isEnabled());
  }
};

QTEST_MAIN(TestCompareDialog)
#include "tst_comparedialog.moc"
