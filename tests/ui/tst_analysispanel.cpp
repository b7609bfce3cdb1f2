#include "batch/AnalysisPanel.h"
#include "shell/MainWindow.h"
#include "documents/ReceiptWindow.h"
#include "Material.h"
#include "Norm.h"
#include "platform/QtText.h"
#include "Receipt.h"
#include "ShellFixture.h"
#include "Storages.h"

#include <QProcess>
#include <QTest>

#include <stdexcept>

using namespace shell;

// The panel in the real window: hidden until its command, following the open
// receipt, and answering each change of it with a fresh analysis.
class TestAnalysisPanel : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { isolateSettings(settings_.path()); }

  void explainsThenPricesTheReceiptAsItChanges() {
    QTemporaryDir folder;
    std::string receiptId;
    // Crushed stone without fines and a powder of 80 % fines at most 10 % of the
    // mix, under a norm of 8 to 14 % at 0.071 mm: the receipt cannot be made.
    writeLibraries(folder.path(), [&](Storages& s) {
      const MaterialRef stone = s.materials.lookupTyped(make(s.materials, "Щебень 5-20"));
      const MaterialRef powder =
          s.materials.lookupTyped(make(s.materials, "Минеральный порошок МП-1"));
      for (int k = SieveCount - 1; k >= 1; --k) {
        stone->setPassing(k, 100);
        powder->setPassing(k, 100);
      }
      powder->setPassing(0, 80);
      stone->setPrice(800);
      powder->setPrice(1500);
      const NormRef norm = s.norms.lookupTyped(make(s.norms, "ГОСТ"));
      for (int k = 0; k < SieveCount; ++k) {
        norm->setUpper(k, 100);
        norm->setLower(k, 0);
      }
      norm->setUpper(0, 14);
      norm->setLower(0, 8);
      receiptId = make(s.receipts, "Рецепт");
      const ReceiptRef receipt = s.receipts.lookupTyped(receiptId);
      receipt->setNorm(norm->id());
      receipt->addMaterial(stone->id());
      receipt->addMaterial(powder->id());
      receipt->setMaxShare(1, 10);
    });
    const auto application = startProgram(folder.path());
    QVERIFY(application);
    MainWindow* frame = application->mainWindow();
    AnalysisPanel* panel = frame->analysisPanel();
    QVERIFY(panel->isHidden());
    QVERIFY(!frame->action(IdAnalysisPanel)->isChecked());
    application->openDocument(KindReceipt, receiptId);
    frame->runCommand(IdAnalysisPanel);
    QVERIFY(!panel->isHidden());
    QVERIFY(frame->action(IdAnalysisPanel)->isChecked());

    const auto shows = [&](const QString& line) {
      return waitFor([&] { return !panel->busy() && panel->lines().contains(line); });
    };
    QVERIFY2(shows(QStringLiteral("Минеральный порошок МП-1: доля не более 10.00 % мешает")),
             qPrintable(panel->lines().join('\n')));
    QVERIFY(
        panel->lines().contains(QStringLiteral("0.071 мм: нижняя граница коридора 8.60 %, "
                                               "достижимо не более 8.00 % (не хватает 0.60 %)")));

    // A looser limit typed into the receipt: the panel now prices the optimum (bitumen 3.5 %).
    auto* receiptFrame = qobject_cast<ReceiptWindow*>(frame->activeDocumentWindow());
    QVERIFY(receiptFrame);
    auto* receipt = static_cast<Receipt*>(receiptFrame->shownDocument().get());
    const double shareBefore = receipt->shareAt(1);
    receipt->setMaxShare(1, 20);
    QVERIFY2(shows(QStringLiteral("0.071 мм: нижняя граница коридора 8.60 % — 8.45")),
             qPrintable(panel->lines().join('\n')));
    // The analysis writes nothing to the receipt.
    QCOMPARE(receipt->shareAt(1), shareBefore);

    // Without the receipt's window the panel says what it waits for.
    delete receiptFrame;
    QVERIFY(waitFor([&] { return panel->lines().value(0).startsWith("Откройте рецепт"); }));
  }

  // An analysis that throws on its worker is a line in the panel, and the
  // next change of the receipt is analysed again.
  void aFailedAnalysisIsShownAndTheNextOneRuns() {
    QTemporaryDir folder;
    std::string receiptId;
    writeLibraries(folder.path(), [&](Storages& s) {
      const MaterialRef sand = s.materials.lookupTyped(make(s.materials, "Песок"));
      const NormRef norm = s.norms.lookupTyped(make(s.norms, "ГОСТ"));
      receiptId = make(s.receipts, "Рецепт");
      const ReceiptRef receipt = s.receipts.lookupTyped(receiptId);
      receipt->setNorm(norm->id());
      receipt->addMaterial(sand->id());
    });
    const auto application = startProgram(folder.path());
    QVERIFY(application);
    MainWindow* frame = application->mainWindow();
    AnalysisPanel* panel = frame->analysisPanel();
    panel->setAnalyse([](const AnalysisInput&) -> CompositionAnalysis {
      throw std::runtime_error("сбой решателя");
    });
    frame->runCommand(IdAnalysisPanel);
    application->openDocument(KindReceipt, receiptId);
    const QStringList failed = {QStringLiteral("Анализ не удался: сбой решателя.")};
    QVERIFY2(waitFor([&] { return !panel->busy() && panel->lines() == failed; }),
             qPrintable(panel->lines().join('\n')));

    panel->setAnalyse(analyzeComposition);
    const ReceiptRef receipt = ReceiptStorage::instance()->lookupTyped(receiptId);
    receipt->setBitumen(5);
    QStringList expected;
    for (const std::string& line : analysisLines(analyzeComposition(analysisInput(*receipt))))
      expected.append(toQt(line));
    QVERIFY2(waitFor([&] { return !panel->busy() && panel->lines() == expected; }),
             qPrintable(panel->lines().join('\n')));
  }

  // The receipt the screenshots and a first try show, from the sample maker
  // itself: the panel prices every material of it.
  void pricesEachMaterialOfTheSampleReceipt() {
    QTemporaryDir folder;
    QCOMPARE(QProcess::execute(QStringLiteral(KORVELL_SAMPLE), {folder.path()}), 0);
    const auto application = startProgram(folder.path());
    QVERIFY(application);
    const ReceiptStorage& receipts = *ReceiptStorage::instance();
    ReceiptRef receipt;
    for (const auto& [id, ref] : receipts.entries())
      if (ref->name() == cp1251("Смесь А-20 на гранитном щебне"))
        receipt = receipts.lookupTyped(id);
    QVERIFY(receipt);
    MainWindow* frame = application->mainWindow();
    application->openDocument(KindReceipt, receipt->id());
    frame->runCommand(IdAnalysisPanel);
    AnalysisPanel* panel = frame->analysisPanel();
    QVERIFY(!panel->isHidden());

    QStringList expected;
    for (const std::string& line : analysisLines(analyzeComposition(analysisInput(*receipt))))
      expected.append(toQt(line));
    QVERIFY2(waitFor([&] { return !panel->busy() && panel->lines() == expected; }),
             qPrintable(panel->lines().join('\n')));
    QVERIFY2(expected.value(0).startsWith("Оптимальный состав при формфакторе 0.80"),
             qPrintable(expected.join('\n')));
    for (int k = 0; k < receipt->entryCount(); ++k) {
      const QString start = toQt(receipt->materialAt(k)->name()) + ": доля ";
      const auto line = std::find_if(expected.begin(), expected.end(),
                                     [&](const QString& l) { return l.startsWith(start); });
      QVERIFY2(line != expected.end(), qPrintable(start));
      QVERIFY2(line->contains("доли не меняются при") ||
                   line->contains("войдёт в смесь, если подешевеет на"),
               qPrintable(*line));
    }
  }

private:
  QTemporaryDir settings_;
};

QTEST_MAIN(TestAnalysisPanel)
#include "tst_analysispanel.moc"
