#include "shell/MainWindow.h"
#include "documents/ReceiptWindow.h"
#include "Material.h"
#include "Norm.h"
#include "Receipt.h"
#include "ShellFixture.h"
#include "Storages.h"
#include "batch/TradeoffWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <QMouseEvent>
#include <QTest>
#include <QToolTip>
#include <QUndoStack>

using namespace shell;

namespace {

// Gravel, screenings and a powder under a type A norm, at form factor 0.8: a
// curve of a few corners from about 0.45 to 1 and the widening's points past 1.
std::string writeMix(const QString& folder) {
  std::string receiptId;
  writeLibraries(folder, [&](Storages& s) {
    const auto material = [&](const char* name, const Grading& passing, double price) {
      const MaterialRef m = s.materials.lookupTyped(make(s.materials, name));
      for (int k = SieveCount - 1; k >= 0; --k)
        m->setPassing(k, passing[k]);
      m->setPrice(price);
      return m->id();
    };
    const std::string gravel =
        material("Щебень 5-20", {1, 1.5, 2, 2.5, 3, 4, 9, 48, 76, 96, 100}, 1450);
    const std::string sand =
        material("Отсев", {8, 12, 20, 32, 45, 62, 90, 100, 100, 100, 100}, 650);
    const std::string powder =
        material("Порошок", {75, 85, 95, 100, 100, 100, 100, 100, 100, 100, 100}, 2200);
    const NormRef norm = s.norms.lookupTyped(make(s.norms, "ГОСТ"));
    const Grading lower = {4, 6, 10, 14, 20, 28, 40, 62, 75, 90, 100};
    const Grading upper = {10, 12, 16, 20, 28, 38, 50, 100, 100, 100, 100};
    for (int k = 0; k < SieveCount; ++k) {
      norm->setUpper(k, upper[k]);
      norm->setLower(k, lower[k]);
    }
    receiptId = make(s.receipts, "Смесь");
    const ReceiptRef r = s.receipts.lookupTyped(receiptId);
    r->setNorm(norm->id());
    for (const std::string& id : {gravel, sand, powder})
      r->addMaterial(id);
    r->setFormFactor(0.8);
  });
  return receiptId;
}

// The program on a folder of writeMix with the receipt's window open and,
// through the command of its "Правка", its price window.
struct Opened {
  std::unique_ptr<KorvellApp> application;
  DocumentWindow* frame = nullptr;
  TradeoffWindow* window = nullptr;
  Receipt* receipt = nullptr;
};

void open(const QString& folder, Opened& opened) {
  const std::string receiptId = writeMix(folder);
  opened.application = startProgram(folder);
  QVERIFY(opened.application);
  opened.application->openDocument(KindReceipt, receiptId);
  MainWindow* frame = opened.application->mainWindow();
  opened.frame = frame->activeDocumentWindow();
  QVERIFY(opened.frame);
  QVERIFY(frame->action(IdTradeoff)->isEnabled());
  frame->runCommand(IdTradeoff);
  opened.window = opened.frame->findChild<TradeoffWindow*>();
  QVERIFY(opened.window);
  QVERIFY(QTest::qWaitForWindowExposed(opened.window));
  opened.receipt = static_cast<Receipt*>(opened.frame->shownDocument().get());
}

} // namespace

// The window of a real receipt window: the window's curve is the core's, a
// hover tells a point, a click adopts it as one step that an undo takes back,
// and a price change is followed.
class TestTradeoffWindow : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { isolateSettings(settings_.path()); }
  // Each case on a program of its own, the receipt's price window open.
  void init() {
    folder_ = std::make_unique<QTemporaryDir>();
    open(folder_->path(), opened_);
  }
  void cleanup() {
    opened_ = {};
    folder_.reset();
  }

  void showsHoversAndAdoptsThePointsOfTheCurve() {
    const auto& application = opened_.application;
    DocumentWindow* receiptFrame = opened_.frame;
    TradeoffWindow* window = opened_.window;
    Receipt* receipt = opened_.receipt;

    const FormFactorCurve expected = formFactorCurve(analysisInput(*receipt));
    const FormFactorCurve& shown = window->curve();
    QCOMPARE(shown.points.size(), expected.points.size());
    QVERIFY(shown.points.size() >= 3);
    for (std::size_t i = 0; i < expected.points.size(); ++i) {
      QCOMPARE(shown.points[i].at, expected.points[i].at);
      QCOMPARE(shown.points[i].cost, expected.points[i].cost);
    }
    QVERIFY(shown.knee);
    QVERIFY(!shown.beyond.empty());
    QVERIFY(window->message().isEmpty());

    // The knee, hovered, then clicked.
    const CurvePoint knee = shown.points[*shown.knee];
    const QPoint at = window->placeOf(knee).toPoint();
    // The offscreen platform moves no real cursor: the move is sent as the window gets it.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(window->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    QVERIFY(waitFor([] { return QToolTip::isVisible(); }));
    QVERIFY2(QToolTip::text().startsWith(QStringLiteral("Формфактор %1, стоимость ")
                                             .arg(QString::number(knee.at, 'f', 4))),
             qPrintable(QToolTip::text()));
    QVERIFY(QToolTip::text().contains(QStringLiteral("Щебень 5-20: ")));
    const double factorBefore = receipt->formFactor();
    const double shareBefore = receipt->shareAt(0);
    const int steps = application->history()->count();
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    QCOMPARE(receipt->formFactor(), knee.at);
    for (int k = 0; k < receipt->entryCount(); ++k)
      QCOMPARE(receipt->shareAt(k), knee.shares[static_cast<std::size_t>(k)]);
    QCOMPARE(application->history()->count(), steps + 1);
    QCOMPARE(application->history()->undoText(), QStringLiteral("цена и близость — Смесь"));
    application->history()->undo();
    QCOMPARE(receipt->formFactor(), factorBefore);
    QCOMPARE(receipt->shareAt(0), shareBefore);

    // A point past 1 takes its shares and leaves the receipt's factor.
    const CurvePoint past = window->curve().beyond.front();
    QTest::mouseClick(window, Qt::LeftButton, {}, window->placeOf(past).toPoint());
    QCOMPARE(receipt->formFactor(), factorBefore);
    QCOMPARE(receipt->shareAt(1), past.shares[1]);

    // A dearer powder: the window's curve follows.
    const double costAtOne = window->curve().points.back().cost;
    receipt->entries()[1].material->setPrice(900);
    QVERIFY(waitFor([&] { return window->curve().points.back().cost > costAtOne; }));

    // Without a way to make the receipt the window says so, as the analysis does.
    // The gravel alone passes too little at 10 mm for any corridor the widening reaches.
    receipt->removeMaterial(2);
    receipt->removeMaterial(1);
    QVERIFY(waitFor([&] { return !window->message().isEmpty(); }));
    QCOMPARE(window->message(), QStringLiteral("Рецепт не составить ни при каком формфакторе до 1.5."));
    delete receiptFrame;
  }

  // A typed target that is no grading is refused in the window, naming the
  // sieve; one that is becomes the receipt's, one step; the closest mix and
  // the front against the deviation are the core's for it.
  void takesATargetAndComesClosest() {
    const auto& application = opened_.application;
    DocumentWindow* receiptFrame = opened_.frame;
    TradeoffWindow* window = opened_.window;
    Receipt* receipt = opened_.receipt;
    QVERIFY(!receipt->target());
    QUndoStack* history = application->history();
    const int steps = history->count();

    const auto type = [&](const QString& text) {
      window->targetField()->clear();
      QTest::keyClicks(window->targetField(), text);
      QTest::keyClick(window->targetField(), Qt::Key_Return);
    };
    const struct {
      const char* typed;
      const char* said;
    } refused[] = {
        {"7 9 13 17 24 33 45", "Сито 10 мм: нет значения"},
        {"7 9 13 17 24 33 45 81 87,5 95 101", "Сито 40 мм: проход должен быть от 0 до 100 %."},
        {"7 9 13 17 24 33 45 81 80 95 100", "Сито 15 мм: проход меньше, чем через более мелкое сито 10 мм."},
        {"7 9 13 x 24 33 45 81 87 95 100", "Сито 0.63 мм"},
    };
    for (const auto& r : refused) {
      type(QString::fromUtf8(r.typed));
      QVERIFY2(window->refusalLabel()->text().startsWith(QString::fromUtf8(r.said)),
               qPrintable(window->refusalLabel()->text()));
      QVERIFY(!receipt->target());
      QCOMPARE(history->count(), steps);
    }
    // Beside the middle of the norm (7 9 13 17 24 33 45 81 87.5 95 100) at the finest sieves.
    type(QStringLiteral("5;8;13;17;24;33;45;81;87,5;95;100"));
    QVERIFY(window->refusalLabel()->text().isEmpty());
    const Grading typed = {5, 8, 13, 17, 24, 33, 45, 81, 87.5, 95, 100};
    QVERIFY(receipt->target());
    QCOMPARE(*receipt->target(), typed);
    QCOMPARE(history->count(), steps + 1);
    QCOMPARE(history->undoText(), QStringLiteral("цель — Смесь"));

    const auto closest = closestToTarget(analysisInput(*receipt), typed);
    QVERIFY(closest);
    QTest::mouseClick(window->closestButton(), Qt::LeftButton);
    for (int k = 0; k < receipt->entryCount(); ++k)
      QCOMPARE(receipt->shareAt(k), closest->shares[static_cast<std::size_t>(k)]);
    QCOMPARE(history->count(), steps + 2);
    QCOMPARE(history->undoText(), QStringLiteral("ближе всего к цели — Смесь"));

    window->deviationSwitch()->setChecked(true);
    const DeviationFront expected = deviationFront(analysisInput(*receipt), typed);
    QCOMPARE(window->front().points.size(), expected.points.size());
    for (std::size_t i = 0; i < expected.points.size(); ++i)
      QCOMPARE(window->front().points[i].cost, expected.points[i].cost);
    QVERIFY(window->message().isEmpty());

    // Undone, the target goes and the field shows the middle of the norm again.
    history->undo();
    history->undo();
    QVERIFY(!receipt->target());
    QCOMPARE(window->target()[0], 7.0);
    QVERIFY(waitFor([&] { return window->targetField()->text().startsWith(QLatin1String("7")); }));
    delete receiptFrame;
  }

private:
  QTemporaryDir settings_;
  std::unique_ptr<QTemporaryDir> folder_;
  Opened opened_;
};

QTEST_MAIN(TestTradeoffWindow)
#include "tst_tradeoffwindow.moc"
