#include "batch/AnalysisPanel.h"
#include "shell/MainWindow.h"
#include "documents/ReceiptWindow.h"
#include "graph/GraphPlot.h"
#include "graph/GraphView.h"
#include "SieveSet.h"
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

namespace {

// Crushed stone without fines and a powder of 80 % fines at most 10 % of the
// mix, under a norm of 8 to 14 % at the finest sieve of series (0.071 mm on
// the default one): the receipt cannot be made. Its id.
std::string writeImpossibleReceipt(const QString& folder, const SieveSet& series) {
  std::string receiptId;
  writeLibraries(folder, [&](Storages& s) {
    const MaterialRef stone = s.materials.lookupTyped(make(s.materials, "Щебень 5-20"));
    const MaterialRef powder =
        s.materials.lookupTyped(make(s.materials, "Минеральный порошок МП-1"));
    const NormRef norm = s.norms.lookupTyped(make(s.norms, "ГОСТ"));
    for (Material* m : {stone.get(), powder.get()})
      m->setSieves(series);
    norm->setSieves(series);
    for (int k = series.count() - 1; k >= 0; --k) {
      stone->setMeasuredPassing(k, k == 0 ? 0 : 100);
      powder->setMeasuredPassing(k, k == 0 ? 80 : 100);
      norm->setUpperBound(k, k == 0 ? 14 : 100);
      norm->setLowerBound(k, k == 0 ? 8 : 0);
    }
    stone->setPrice(800);
    powder->setPrice(1500);
    receiptId = make(s.receipts, "Рецепт");
    const ReceiptRef receipt = s.receipts.lookupTyped(receiptId);
    receipt->setNorm(norm->id());
    receipt->addMaterial(stone->id());
    receipt->addMaterial(powder->id());
    receipt->setMaxShare(1, 10);
  });
  return receiptId;
}

} // namespace

// The panel in the real window: hidden until its command, following the open
// receipt, and answering each change of it with a fresh analysis.
class TestAnalysisPanel : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { isolateSettings(settings_.path()); }

  void explainsThenPricesTheReceiptAsItChanges() {
    QTemporaryDir folder;
    const std::string receiptId = writeImpossibleReceipt(folder.path(), SieveSet());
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

  // A receipt on a 13-sieve norm that cannot be made: the nearest mix the
  // analysis finds is drawn in the receipt's graph on the norm's 13 sieves,
  // as the analysis has it.
  void drawsTheNearestMixOnTheSievesOfTheNorm() {
    QTemporaryDir folder;
    const std::string receiptId =
        writeImpossibleReceipt(folder.path(), standardSieveSets()[1].sieves);
    const auto application = startProgram(folder.path());
    QVERIFY(application);
    MainWindow* frame = application->mainWindow();
    AnalysisPanel* panel = frame->analysisPanel();
    application->openDocument(KindReceipt, receiptId);
    frame->runCommand(IdAnalysisPanel);
    auto* receiptFrame = qobject_cast<ReceiptWindow*>(frame->activeDocumentWindow());
    QVERIFY(receiptFrame);
    const GraphPlot& plot = receiptFrame->graphPane()->plot();
    QVERIFY2(waitFor([&] { return !panel->busy() && plot.nearestMix().has_value(); }),
             qPrintable(panel->lines().join('\n')));
    auto* receipt = static_cast<Receipt*>(receiptFrame->shownDocument().get());
    const CompositionAnalysis analysis = analyzeComposition(analysisInput(*receipt));
    QVERIFY(analysis.nearestGrading);
    QVERIFY(!analysis.nearestMix);
    QCOMPARE(plot.nearestMix()->count, 13);
    QCOMPARE(*plot.nearestMix(), *analysis.nearestGrading);
    QCOMPARE(plot.count(), 13);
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
