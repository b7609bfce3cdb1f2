#include "batch/TradeoffWindow.h"
#include "documents/ReceiptWindow.h"
#include "library/ChoiceDialog.h"
#include "Material.h"
#include "Norm.h"
#include "OptimizeComposition.h"
#include "Receipt.h"
#include "ReceiptSeries.h"
#include "SieveSet.h"
#include "TargetGrading.h"
#include "platform/QtText.h"
#include "FormFactorCurve.h"
#include "TargetCloseness.h"
#include "CompositionAnalysis.h"
#include "shell/MainWindow.h"
#include "ShellFixture.h"
#include "Storages.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>
#include <QUndoStack>

using namespace shell;

namespace {

// The target "Образец" holds, beside the middle of the norm.
const Grading SampleTarget = {6, 8, 12, 18, 25, 33, 44, 80, 87.125, 95, 100};
// The middle of the norm of "Под другой ГОСТ", which holds no target of its own.
const Grading OtherMiddle = {5, 7, 11, 15, 22, 31, 43, 75, 85, 92.5, 100};

// Gravel, screenings and a powder under a type A norm, at form factor 0.8: a
// curve of a few corners from about 0.45 to 1 and the widening's points past 1.
// Beside it, receipts to take a target from: one with a target of its own, one
// under another norm without one, one with neither.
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

    s.receipts.lookupTyped(make(s.receipts, "Образец"))->setTarget(SampleTarget);
    const NormRef other = s.norms.lookupTyped(make(s.norms, "ГОСТ Б"));
    const Grading otherLower = {2, 4, 8, 12, 18, 26, 38, 60, 70, 85, 100};
    const Grading otherUpper = {8, 10, 14, 18, 26, 36, 48, 90, 100, 100, 100};
    for (int k = 0; k < SieveCount; ++k) {
      other->setUpper(k, otherUpper[k]);
      other->setLower(k, otherLower[k]);
    }
    s.receipts.lookupTyped(make(s.receipts, "Под другой ГОСТ"))->setNorm(other->id());
    make(s.receipts, "Пустой");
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

// Put into a field of the window over all it held, as typing does (the
// kit's key clicks know no Cyrillic), and entered.
void type(QLineEdit* field, const QString& text) {
  field->setFocus();
  field->selectAll();
  field->insert(text);
  QTest::keyClick(field, Qt::Key_Return);
}

// The least cost of a mix in the receipt's corridor, the optimisation's.
double leastCost(const Receipt& receipt) {
  const AnalysisInput input = analysisInput(receipt);
  const CompositionOutcome cheapest = solveAtFormFactor(input.problem, input.problem.formFactor);
  return mixCost(input, cheapest.shares);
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

  // On a 13-sieve norm: while its materials are measured on the default
  // eleven, the finest sieve has no value and the window says so instead of
  // working on stand-ins; measured on the norm's series, the curve and the
  // front are the core's on 13 sieves, the target shows and takes 13 values,
  // and eleven are refused.
  void worksOnTheSievesOfItsNorm() {
    TradeoffWindow* window = opened_.window;
    Receipt* receipt = opened_.receipt;
    const SieveSet series = standardSieveSets()[1].sieves;
    Norm& norm = *receipt->norm();
    norm.setSieves(series);
    const std::vector<double> lower{3, 5, 9, 13, 19, 27, 38, 55, 62, 75, 88, 100, 100};
    const std::vector<double> upper{10, 12, 16, 20, 28, 38, 50, 80, 90, 100, 100, 100, 100};
    for (int s = 12; s >= 0; --s) {
      norm.setUpperBound(s, upper[static_cast<size_t>(s)]);
      norm.setLowerBound(s, lower[static_cast<size_t>(s)]);
    }
    const QString missing = toQt(missingGradingText(*receipt));
    QVERIFY(missing.contains(QStringLiteral("0.063")));
    QVERIFY(waitFor([&] { return window->message() == missing; }));
    QVERIFY(window->curve().points.empty());

    const std::vector<std::vector<double>> passing{
        {1, 1.5, 2, 2.5, 3, 4, 9, 40, 60, 85, 96, 100, 100},
        {8, 12, 20, 32, 45, 62, 90, 100, 100, 100, 100, 100, 100},
        {75, 85, 95, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}};
    for (int k = 0; k < 3; ++k) {
      Material& m = *receipt->materialAt(k);
      m.setSieves(series);
      for (int s = 12; s >= 0; --s)
        m.setMeasuredPassing(s, passing[static_cast<size_t>(k)][static_cast<size_t>(s)]);
    }
    QVERIFY(missingGradingText(*receipt).empty());
    QVERIFY(waitFor([&] { return window->message() != missing; }));
    QCOMPARE(window->target(), envelopeMiddleOn(lower, upper));
    QCOMPARE(window->targetField()->text().split(QLatin1Char(' ')).size(), 13);
    const FormFactorCurve expected = formFactorCurve(analysisInput(*receipt));
    QCOMPARE(expected.status, FormFactorCurve::Status::Solved);
    QCOMPARE(window->curve().points.size(), expected.points.size());
    window->deviationSwitch()->setChecked(true);
    const DeviationFront front = deviationFront(analysisInput(*receipt), window->target().passing());
    QCOMPARE(front.status, DeviationFront::Status::Solved);
    QCOMPARE(window->front().points.size(), front.points.size());
    QVERIFY(window->message().isEmpty());

    type(window->targetField(), QStringLiteral("5 7 11 15 22 31 43 75 85 92,5 100"));
    QVERIFY2(window->refusalLabel()->text().contains(QStringLiteral("нужно 13")),
             qPrintable(window->refusalLabel()->text()));
    QVERIFY(!receipt->target());
    type(window->targetField(), QStringLiteral("5 8 12 16 23 32 44 70 80 92 96 100 100"));
    QVERIFY(window->refusalLabel()->text().isEmpty());
    QVERIFY(receipt->target());
    QCOMPARE(receipt->target()->count, 13);
    QCOMPARE((*receipt->target())[7], 70.0);

    // A target of the eleven, kept from before the norm moved, is named as
    // such, not taken for a corridor no mix is in.
    receipt->setTarget(Grading{5, 7, 11, 15, 22, 31, 43, 75, 85, 92, 100});
    const QString stale = QStringLiteral("Цель задана для 11 сит, а у ГОСТа 13 сит: задайте цель заново.");
    QVERIFY(waitFor([&] { return window->message() == stale; }));
    type(window->targetField(), QStringLiteral("5 8 12 16 23 32 44 70 80 92 96 100 100"));
    QVERIFY(waitFor([&] { return window->message().isEmpty(); }));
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
    QVERIFY2(QToolTip::text().startsWith(
                 QStringLiteral("Формфактор %1, стоимость ").arg(QString::number(knee.at, 'f', 4))),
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
    QCOMPARE(window->message(),
             QStringLiteral("Рецепт не составить ни при каком формфакторе до 1.5."));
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

    const auto type = [&](const QString& text) { ::type(window->targetField(), text); };
    const struct {
      const char* typed;
      const char* said;
    } refused[] = {
        {"7 9 13 17 24 33 45", "Сито 10 мм: нет значения"},
        {"7 9 13 17 24 33 45 81 87,5 95 101", "Сито 40 мм: проход должен быть от 0 до 100 %."},
        {"7 9 13 17 24 33 45 81 80 95 100",
         "Сито 15 мм: проход меньше, чем через более мелкое сито 10 мм."},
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

  // "Взять у рецепта…" offers the library's other receipts; the one chosen
  // gives its own target, else the middle of its norm, as one step; one with
  // neither gives nothing and says so, and a cancelled choice changes nothing.
  void takesTheTargetOfAnotherReceipt() {
    TradeoffWindow* window = opened_.window;
    Receipt* receipt = opened_.receipt;
    QUndoStack* history = opened_.application->history();
    const int steps = history->count();
    const auto take = [&](const QString& name) {
      Modal::answerNext<ChoiceDialog>([name](ChoiceDialog& dialog) {
        QStringList names;
        for (int row = 0; row < dialog.list()->count(); ++row)
          names << dialog.list()->item(row)->text();
        QCOMPARE(names, (QStringList{"Образец", "Под другой ГОСТ", "Пустой"}));
        if (name.isEmpty())
          return dialog.reject();
        dialog.list()->setCurrentRow(static_cast<int>(names.indexOf(name)));
        dialog.okButton()->click();
      });
      QTest::mouseClick(window->takeFromButton(), Qt::LeftButton);
      QCOMPARE(Modal::pendingAnswers(), 0);
    };

    take(QStringLiteral("Образец"));
    QCOMPARE(receipt->target(), std::optional<Grading>(SampleTarget));
    QVERIFY(window->targetField()->text().startsWith(QLatin1String("6.00 8.00 12.00 ")));
    QCOMPARE(history->count(), steps + 1);
    QCOMPARE(history->undoText(), QStringLiteral("цель — Смесь"));

    take(QStringLiteral("Под другой ГОСТ"));
    QCOMPARE(receipt->target(), std::optional<Grading>(OtherMiddle));
    QCOMPARE(history->count(), steps + 2);

    take(QStringLiteral("Пустой"));
    QCOMPARE(window->refusalLabel()->text(),
             QStringLiteral("У рецепта «Пустой» нет ни своей цели, ни ГОСТа: цель не взять."));
    take(QString());
    QCOMPARE(receipt->target(), std::optional<Grading>(OtherMiddle));
    QCOMPARE(history->count(), steps + 2);
  }

  // A row or a column pasted from a spreadsheet fills the whole field and is
  // taken at once: a grading as one step, coarse sieve first or fine, comma or
  // point; one that is no grading refused with the sieve named. A target
  // outside the corridor is taken, and the window says how near a mix comes.
  void takesAPastedRowOrColumn() {
    TradeoffWindow* window = opened_.window;
    Receipt* receipt = opened_.receipt;
    QUndoStack* history = opened_.application->history();
    QLineEdit* field = window->targetField();
    const auto paste = [&](const char* text) {
      QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
      field->setFocus();
      QTest::keySequence(field, QKeySequence::Paste);
    };
    const struct {
      const char* pasted;
      const char* shown;
      std::optional<Grading> taken;
      const char* refusal;
    } cases[] = {
        {"5\t8\t13\t17\t24\t33\t45\t81\t87,5\t95\t100\n",
         "5.00 8.00 13.00 17.00 24.00 33.00 45.00 81.00 87.50 95.00 100.00",
         Grading{5, 8, 13, 17, 24, 33, 45, 81, 87.5, 95, 100}, ""},
        {"100\r\n95\r\n87.5\r\n81\r\n45\r\n33\r\n24\r\n17\r\n13\r\n8\r\n6\r\n",
         "6.00 8.00 13.00 17.00 24.00 33.00 45.00 81.00 87.50 95.00 100.00",
         Grading{6, 8, 13, 17, 24, 33, 45, 81, 87.5, 95, 100}, ""},
        {"7\t9\t13\n", "7 9 13", std::nullopt, "Сито 0.63 мм: нет значения"},
        {"7\t9\t13\t17\t24\t33\t45\t81\t87,5\t95\t101", "7 9 13 17 24 33 45 81 87,5 95 101",
         std::nullopt, "Сито 40 мм: проход должен быть от 0 до 100 %."},
        {"7;9;13;17;24;33;45;81;80;95;100", "7 9 13 17 24 33 45 81 80 95 100", std::nullopt,
         "Сито 15 мм: проход меньше, чем через более мелкое сито 10 мм."},
    };
    std::optional<Grading> held;
    QVERIFY(!receipt->target());
    for (const auto& c : cases) {
      const int steps = history->count();
      paste(c.pasted);
      QCOMPARE(field->text(), QString::fromUtf8(c.shown));
      const QString said = window->refusalLabel()->text();
      QVERIFY2(*c.refusal ? said.startsWith(QString::fromUtf8(c.refusal)) : said.isEmpty(),
               qPrintable(c.pasted + (": " + said)));
      if (c.taken)
        held = c.taken;
      QCOMPARE(receipt->target(), held);
      QCOMPARE(history->count(), steps + (c.taken ? 1 : 0));
    }

    // The field's own menu pastes the same way.
    QGuiApplication::clipboard()->setText(
        QStringLiteral("4\t8\t13\t17\t24\t33\t45\t81\t87,5\t95\t100"));
    QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, QPoint(4, 4),
                                field->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(field, &menuAsked);
    QMenu* menu = nullptr;
    QVERIFY(
        waitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
    QAction* pasteItem = nullptr;
    for (QAction* action : menu->actions())
      if (action->text().section(QLatin1Char('\t'), 0, 0) == QLineEdit::tr("&Paste"))
        pasteItem = action;
    QVERIFY(pasteItem);
    pasteItem->trigger();
    menu->close();
    held = Grading{4, 8, 13, 17, 24, 33, 45, 81, 87.5, 95, 100};
    QCOMPARE(receipt->target(), held);

    // One value goes where the cursor is, as any paste, and nothing is taken yet.
    field->setText(QStringLiteral("1 2 3"));
    paste(" 4");
    QCOMPARE(field->text(), QStringLiteral("1 2 3 4"));
    QCOMPARE(receipt->target(), held);

    // Far finer than the corridor lets a mix be: taken, and the note says how near one comes.
    QVERIFY(window->noteLabel()->text().isEmpty());
    paste("0 0 0 0 0 0 0 50 60 70 100");
    const Grading outside = {0, 0, 0, 0, 0, 0, 0, 50, 60, 70, 100};
    QCOMPARE(receipt->target(), std::optional<Grading>(outside));
    const DeviationFront front = deviationFront(analysisInput(*receipt), outside);
    QVERIFY(!front.targetInCorridor && !front.points.empty());
    const QString note =
        QStringLiteral("Цель выходит из коридора; ближе всего смесь подходит к ней на %1 п. п.")
            .arg(QString::number(front.points.front().at, 'f', 2));
    QVERIFY(waitFor([&] { return window->noteLabel()->text() == note; }));
    QVERIFY2(window->noteLabel()->isVisible(), "the note is shown in the window");
  }

  // The cost cap of "Ближе всего к цели": a number within the prices a field
  // takes and no lower than the cheapest mix; the closest mix under it is the
  // core's, one step; anything else is refused with no step taken.
  void capsTheCostOfTheClosestMix() {
    TradeoffWindow* window = opened_.window;
    Receipt* receipt = opened_.receipt;
    QUndoStack* history = opened_.application->history();
    // Wide enough a corridor, and a target finer than the cheapest mix, for
    // the closest mix to cost more than the cheapest.
    receipt->setFormFactor(1);
    type(window->targetField(), QStringLiteral("9 11 15 19 26 35 46 74 88 98 100"));
    const Grading target = {9, 11, 15, 19, 26, 35, 46, 74, 88, 98, 100};
    QCOMPARE(receipt->target(), std::optional<Grading>(target));
    const int steps = history->count();
    const AnalysisInput input = analysisInput(*receipt);
    const auto free = closestToTarget(input, target);
    const double least = leastCost(*receipt);
    // The closest mix costs more than the cheapest: a cap between them tells.
    QVERIFY(free && free->cost > least + 10);

    const QString limit = QString::fromUtf8("от 0 до 10\u00a0000\u00a0000 руб/т");
    const QString under = QString::number(least - 1, 'f', 2);
    const struct {
      QString typed;
      QString said;
    } refused[] = {
        {QStringLiteral("много"), QStringLiteral("Предел стоимости «много» — не число.")},
        {QStringLiteral("-5"),
         QStringLiteral("Предел стоимости должен быть %1, а указано «-5».").arg(limit)},
        {QStringLiteral("20000000"),
         QStringLiteral("Предел стоимости должен быть %1, а указано «20000000».").arg(limit)},
        {under, QStringLiteral("Предел стоимости %1 руб/т ниже стоимости любой смеси в коридоре: "
                               "самая дешёвая стоит %2 руб/т.")
                    .arg(under, QString::number(least, 'f', 2))},
    };
    for (const auto& r : refused) {
      type(window->costCapField(), r.typed);
      QTest::mouseClick(window->closestButton(), Qt::LeftButton);
      QCOMPARE(window->refusalLabel()->text(), r.said);
      QCOMPARE(history->count(), steps);
    }

    // Halfway, with a comma: the core's closest mix under that cap.
    const double cap = std::round((least + free->cost) / 2);
    type(window->costCapField(), QString::number(cap, 'f', 0) + QStringLiteral(",5"));
    QVERIFY(window->refusalLabel()->text().isEmpty());
    const auto capped = closestToTarget(input, target, cap + 0.5);
    QVERIFY(capped && capped->cost <= cap + 0.5 + 1e-6 && capped->at > free->at);
    QTest::mouseClick(window->closestButton(), Qt::LeftButton);
    QVERIFY(window->refusalLabel()->text().isEmpty());
    for (int k = 0; k < receipt->entryCount(); ++k)
      QCOMPARE(receipt->shareAt(k), capped->shares[static_cast<std::size_t>(k)]);
    QCOMPARE(history->count(), steps + 1);
    QCOMPARE(history->undoText(), QStringLiteral("ближе всего к цели — Смесь"));
  }

  // What the window wrote is in the library after an exit: an adopted point,
  // and a target typed in the field and never entered, which the exit takes.
  void whatItWroteIsSavedAtExit() {
    TradeoffWindow* window = opened_.window;
    const Receipt* receipt = opened_.receipt;
    const CurvePoint knee = window->curve().points[*window->curve().knee];
    QTest::mouseClick(window, Qt::LeftButton, {}, window->placeOf(knee).toPoint());
    const std::vector<double> shares = {receipt->shareAt(0), receipt->shareAt(1),
                                        receipt->shareAt(2)};
    QCOMPARE(shares[1], knee.shares[1]);
    window->targetField()->clear();
    QTest::keyClicks(window->targetField(), QStringLiteral("5 8 13 17 24 33 45 81 87,5 95 100"));
    const std::string id = receipt->id();
    opened_.application->mainWindow()->close();
    opened_ = {};

    // Read back through the program's own load.
    writeLibraries(folder_->path(), [&](Storages& s) {
      const ReceiptRef saved = s.receipts.lookupTyped(id);
      QVERIFY(saved);
      // The file keeps four places.
      QVERIFY(std::fabs(saved->formFactor() - knee.at) <= 0.5e-4);
      for (int k = 0; k < saved->entryCount(); ++k)
        QVERIFY(std::fabs(saved->shareAt(k) - shares[static_cast<std::size_t>(k)]) <= 0.5e-4);
      QCOMPARE(saved->target(),
               std::optional<Grading>(Grading{5, 8, 13, 17, 24, 33, 45, 81, 87.5, 95, 100}));
    });
  }

  // At its least size every text shows whole, a refusal and the note among
  // them, and the chart keeps room below them.
  void showsItsTextsWholeAtItsLeastSize() {
    TradeoffWindow* window = opened_.window;
    window->resize(window->minimumSize());
    QVERIFY(waitFor([&] { return window->size() == window->minimumSize(); }));
    QGuiApplication::clipboard()->setText(QStringLiteral("0 0 0 0 0 0 0 50 60 70 100"));
    window->targetField()->setFocus();
    QTest::keySequence(window->targetField(), QKeySequence::Paste);
    QVERIFY(waitFor([&] { return !window->noteLabel()->text().isEmpty(); }));
    type(window->costCapField(), QStringLiteral("1"));
    QTest::mouseClick(window->closestButton(), Qt::LeftButton);
    QVERIFY(window->refusalLabel()->text().contains(QStringLiteral("самая дешёвая")));
    window->layout()->activate();
    for (const QLabel* label : window->findChildren<QLabel*>()) {
      const QString what = label->text();
      if (label->wordWrap())
        QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(what));
      else
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(what));
    }
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
      QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    QVERIFY(window->costCapField()->width() >= window->costCapField()->minimumWidth());
    QVERIFY(window->targetField()->width() >= window->costCapField()->minimumWidth());
    QVERIFY(window->noteLabel()->geometry().bottom() < window->height() / 2);
  }

private:
  QTemporaryDir settings_;
  std::unique_ptr<QTemporaryDir> folder_;
  Opened opened_;
};

QTEST_MAIN(TestTradeoffWindow)
#include "tst_tradeoffwindow.moc"
