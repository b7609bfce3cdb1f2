#include "ViewFixture.h"

#include "ChangeFlags.h"
#include "DocumentState.h"
#include "library/ChoiceDialog.h"
#include "shell/Commands.h"
#include "documents/ReceiptGrid.h"
#include "Material.h"
#include "Norm.h"
#include "Receipt.h"
#include "RecordingDriver.h"
#include "SieveSet.h"
#include "exchange/ReportDrivers.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>

using namespace shell;
using namespace views;

// The receipt window's grid and its four commands, driven through the menu
// actions and the choosers as a user would.
class TestReceiptGrid : public QObject {
  Q_OBJECT

private:
  ProgramUnderTest program;
  // What each chooser offered, and the name to pick next (empty: Cancel).
  QList<QStringList> offered;
  QStringList picks;

  MaterialStorage& materials() const { return *MaterialStorage::instance(); }
  NormStorage& norms() const { return *NormStorage::instance(); }
  ReceiptStorage& receipts() const { return *ReceiptStorage::instance(); }
  Receipt& receipt(const std::string& id) const { return *receipts().lookupTyped(id); }
  ReceiptGrid* open(const std::string& id) const {
    return openView<ReceiptGrid>(*program.app, KindReceipt, id);
  }
  QAction* action(CommandId id) const { return program.app->mainWindow()->action(id); }
  bool enabledEverywhere(CommandId id) const {
    QWidget* button = program.app->mainWindow()->toolBar()->widgetForAction(action(id));
    return action(id)->isEnabled() && button && button->isEnabled();
  }
  bool disabledEverywhere(CommandId id) const {
    QWidget* button = program.app->mainWindow()->toolBar()->widgetForAction(action(id));
    return !action(id)->isEnabled() && button && !button->isEnabled();
  }

  std::string material(const char* name, double passing, double price) const {
    return uniformMaterial(name, passing, price);
  }
  std::string norm(const char* name, double lower, double upper) const {
    return flatNorm(name, lower, upper);
  }

private slots:
  void initTestCase() {
    program.isolate();
    // The choosers run on the real dialog, answered without a modal loop.
    Modal::answerEvery<ChoiceDialog>([this](ChoiceDialog& dialog) {
      QStringList texts;
      for (int i = 0; i < dialog.list()->count(); ++i)
        texts << dialog.list()->item(i)->text();
      offered << texts;
      const QString pick = picks.isEmpty() ? QString() : picks.takeFirst();
      const QList<QListWidgetItem*> found = dialog.list()->findItems(pick, Qt::MatchExactly);
      if (pick.isEmpty() || found.isEmpty()) {
        dialog.cancelButton()->click();
        return;
      }
      found.front()->setSelected(true);
      dialog.okButton()->click();
    });
  }

  void init() {
    QVERIFY(program.start());
    offered.clear();
    picks.clear();
  }

  void cleanup() {
    ReportDrivers::setFactory({});
    program.exit();
  }

  void newReceiptLayout() {
    ReceiptGrid* view = open(std::string());
    QVERIFY(view);
    Grid* g = view->grid();
    QCOMPARE(g->rowCount(), 10);
    QCOMPARE(g->columnCount(), 4);
    QCOMPARE(rowTexts(g, 0, 0, 3), QStringList({"", "", "MIN", "MAX"}));
    QStringList names, values;
    for (int r = 1; r < 10; ++r) {
      names << g->text(r, 0);
      values << g->text(r, 1);
    }
    QCOMPARE(names,
             QStringList({"ГОСТ", "Битум (свыше 100%)", "Объём СКИПа", "Формфактор", "Вес на возд.",
                          "Вес на возд. (30 мин. см.)", "Вес в воде. (30 мин. см.)",
                          "Вес на возд. (после вак.)", "R при 20 °С (нас.)"}));
    QCOMPARE(values,
             QStringList({"", "3.50", "2000.00", "0.80", "0.00", "0.00", "0.00", "0.00", "0.00"}));
    QVERIFY(!g->isEditable(1, 1));
    QVERIFY(g->isEditable(2, 1));
    QCOMPARE(g->background(1, 1), QColor(255, 225, 225));
    for (int r = 2; r <= 4; ++r)
      QCOMPARE(g->background(r, 1), QColor(255, 255, 225));
    for (int r = 5; r <= 9; ++r)
      QCOMPARE(g->background(r, 1), QColor(255, 225, 255));
    QCOMPARE(g->font(2, 1).weight(), QFont::ExtraBold);
    QCOMPARE(g->columnWidth(1), 200);
    QCOMPARE(view->selectedEntry(), -1);
  }

  // A receipt on a 13-sieve norm: a column for each of its sieves, largest
  // first; a material measured on the norm's series shows its values plain,
  // one measured on the default eleven its values carried, in italics with
  // their tooltip; a sieve a material cannot reach says why, in its cell and
  // in the norm's.
  void aReceiptOnAnotherSeriesShowsItsSievesAndWhatIsCarried() {
    const SieveSet series = standardSieveSets()[1].sieves;
    const std::string gost = make(norms(), "ГОСТ Р 58406.1");
    Norm& n = *norms().lookupTyped(gost);
    n.setSieves(series);
    for (int s = 0; s < 13; ++s) {
      n.setUpperBound(s, 90);
      n.setLowerBound(s, 10);
    }
    const std::string sand = make(materials(), "Песок");
    Material& own = *materials().lookupTyped(sand);
    own.setSieves(series);
    const std::vector<double> ownPassing{5, 15, 30, 50, 70, 85, 95, 100, 100, 100, 100, 100, 100};
    for (int s = 12; s >= 0; --s)
      own.setMeasuredPassing(s, ownPassing[static_cast<size_t>(s)]);
    // 0.071 … 40 mm: 0 up to 2.5 mm, then 5, 30, 60, 90, 100.
    const std::vector<double> stonePassing{0, 0, 0, 0, 0, 0, 5, 30, 60, 90, 100};
    const std::string stone = make(materials(), "Щебень");
    for (int s = 10; s >= 0; --s)
      materials().lookupTyped(stone)->setPassing(s, stonePassing[static_cast<size_t>(s)]);
    const std::string id = make(receipts(), "Смесь ЩМА");
    Receipt& r = receipt(id);
    r.setNorm(gost);
    r.addMaterial(sand);
    r.addMaterial(stone);
    r.setShare(0, 50);
    r.setShare(1, 50);

    ReceiptGrid* view = open(id);
    QVERIFY(view);
    Grid* g = view->grid();
    QCOMPARE(g->columnCount(), ReceiptGrid::ColumnCount + 13);
    QCOMPARE(rowTexts(g, 0, 4, 16), QStringList({"45", "31.5", "22.4", "16", "11.2", "8", "4", "2",
                                                 "1", "0.5", "0.25", "0.125", "0.063"}));
    QCOMPARE(g->text(1, 4), QStringLiteral("10.00–90.00"));
    // 11.2 mm of the stone between 10 mm (30) and 15 mm (60): 30 + 30·ln 1.12 / ln 1.5 = 38.385.
    QCOMPARE(rowTexts(g, 11, 4, 8), QStringList({"100.00", "96.55", "91.63", "66.73", "38.39"}));
    QCOMPARE(rowTexts(g, 10, 4, 8), QStringList({"100.00", "100.00", "100.00", "100.00", "100.00"}));
    QCOMPARE(g->text(ReceiptGrid::MixRow, 8), QStringLiteral("69.19"));
    for (int c = 4; c <= 16; ++c) {
      QVERIFY(g->font(11, c).italic());
      QCOMPARE(g->toolTip(11, c), ReceiptGrid::InterpolatedTip);
      QVERIFY(!g->font(10, c).italic());
      QCOMPARE(g->toolTip(10, c), QString());
      QVERIFY(g->font(ReceiptGrid::MixRow, c).italic());
      QVERIFY(!g->isEditable(11, c));
    }
    QVERIFY(!g->toolTip(1, 1).contains(QStringLiteral("нет значения")));

    // A share typed anew rewrites the mix; a material that stops short of the finest sieve says why.
    r.setShare(0, 100);
    r.setShare(1, 0);
    QCOMPARE(g->text(ReceiptGrid::MixRow, 8), QStringLiteral("100.00"));
    const std::string dust = uniformMaterial("Отсев", 4, 100);
    r.addMaterial(dust);
    QCOMPARE(g->text(12, 16), QStringLiteral("—"));
    QVERIFY2(g->toolTip(12, 16).contains(QStringLiteral("Отсев: нет значения на сито 0.063 мм")),
             qPrintable(g->toolTip(12, 16)));
    QVERIFY(g->toolTip(1, 1).contains(QStringLiteral("Отсев: нет значения на сито 0.063 мм")));
    QCOMPARE(g->background(1, 1), DocumentGrid::OutsideTint);

    // Back on the default series with every material on it, the grid is as it always was.
    r.removeMaterial(0);
    n.setSieves(SieveSet());
    QCOMPARE(g->columnCount(), ReceiptGrid::ColumnCount);
  }

  // A material that changes its series under an open receipt, as an undo or
  // an import sets its whole state, reshapes the receipt's grid through the
  // receipt's own announcement: its carried values appear, and go again.
  void aMaterialChangingItsSeriesReshapesTheOpenReceipt() {
    const std::string sand = material("Песок", 60, 300);
    const std::string id = make(receipts(), "Смесь Б");
    Receipt& r = receipt(id);
    r.setNorm(norm("ГОСТ 9128", 30, 70));
    r.addMaterial(sand);
    r.setShare(0, 100);
    ReceiptGrid* view = open(id);
    QVERIFY(view);
    Grid* g = view->grid();
    QCOMPARE(g->columnCount(), ReceiptGrid::ColumnCount);

    Material& m = *materials().lookupTyped(sand);
    const DocumentState onDefault = captureState(m);
    m.setSieves(standardSieveSets()[1].sieves);
    for (int s = 12; s >= 0; --s)
      m.setMeasuredPassing(s, std::min(100.0, 10.0 + 8 * s));
    const DocumentState onOwn = captureState(m);
    restoreState(m, onDefault);
    QCOMPARE(g->columnCount(), ReceiptGrid::ColumnCount);
    restoreState(m, onOwn);
    QCOMPARE(g->columnCount(), ReceiptGrid::ColumnCount + SieveCount);
    // 0.071 mm, the last column, lies between the material's 0.063 (10) and 0.125 (18).
    QVERIFY(g->font(10, ReceiptGrid::ColumnCount + SieveCount - 1).italic());
    QCOMPARE(g->text(ReceiptGrid::MixRow, ReceiptGrid::ColumnCount + SieveCount - 1),
             g->text(10, ReceiptGrid::ColumnCount + SieveCount - 1));
    restoreState(m, onDefault);
    QCOMPARE(g->columnCount(), ReceiptGrid::ColumnCount);
  }

  void filledReceiptLayout() {
    const std::string sand = material("Песок", 60, 300);
    const std::string stone = material("Щебень", 20, 900);
    const std::string gost = norm("ГОСТ 9128", 30, 70);
    const std::string id = make(receipts(), "Смесь А");
    Receipt& r = receipt(id);
    r.setNorm(gost);
    r.addMaterial(sand);
    r.addMaterial(stone);
    r.setShare(0, 40);
    r.setMaxShare(0, 55);
    r.setMinShare(1, 20.5);
    r.setBitumen(5.2);
    r.setTestValue(4, 3.25);
    ReceiptGrid* view = open(id);
    QVERIFY(view);
    Grid* g = view->grid();
    QCOMPARE(g->rowCount(), 12);
    QCOMPARE(g->text(1, 1), QStringLiteral("ГОСТ 9128"));
    QCOMPARE(g->text(2, 1), QStringLiteral("5.20"));
    QCOMPARE(g->text(9, 1), QStringLiteral("3.25"));
    QCOMPARE(rowTexts(g, 10, 0, 3), QStringList({"Песок", "40.00", "0.00", "55.00"}));
    QCOMPARE(rowTexts(g, 11, 0, 3), QStringList({"Щебень", "0.00", "20.50", "100.00"}));
    QCOMPARE(g->background(11, 1), QColor(225, 255, 225));
    QCOMPARE(g->background(11, 2), QColor(225, 225, 255));
    QCOMPARE(g->background(11, 3), QColor(225, 225, 255));
    QCOMPARE(g->background(11, 0), QColor());
  }

  void edits_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("rowAfter");
    QTest::newRow("bitumen above 100")
        << 2 << 1 << "150" << QStringList{"Битум (свыше 100%)", "100.00", "", ""};
    QTest::newRow("bitumen comma")
        << 2 << 1 << "4,75" << QStringList{"Битум (свыше 100%)", "4.75", "", ""};
    QTest::newRow("skip volume below 100")
        << 3 << 1 << "50" << QStringList{"Объём СКИПа", "100.00", "", ""};
    QTest::newRow("form factor below 0.1")
        << 4 << 1 << "0.05" << QStringList{"Формфактор", "0.10", "", ""};
    QTest::newRow("test value") << 7 << 1 << "12,5"
                                << QStringList{"Вес в воде. (30 мин. см.)", "12.50", "", ""};
    QTest::newRow("share above 100")
        << 10 << 1 << "120" << QStringList{"Песок", "100.00", "0.00", "50.00"};
    QTest::newRow("MIN above MAX raises MAX")
        << 10 << 2 << "60" << QStringList{"Песок", "0.00", "60.00", "61.00"};
    QTest::newRow("MAX below MIN lowers MIN")
        << 10 << 3 << "0,5" << QStringList{"Песок", "0.00", "-0.50", "0.50"};
  }

  void edits() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QStringList, rowAfter);
    const std::string id = make(receipts(), "Смесь");
    receipt(id).addMaterial(material("Песок", 60, 300));
    receipt(id).setMaxShare(0, 50);
    ReceiptGrid* view = open(id);
    QVERIFY(view);
    QVERIFY(typeInto(view->grid(), row, column, typed));
    QCOMPARE(rowTexts(view->grid(), row, 0, 3), rowAfter);
  }

  void everyCellIsReadOrReadOnly() {
    const std::string id = make(receipts(), "Смесь");
    receipt(id).addMaterial(material("Песок", 60, 300));
    ReceiptGrid* view = open(id);
    QVERIFY(view);
    checkEveryCellIsReadOrReadOnly(view->grid(), receipt(id));
    QVERIFY(offered.isEmpty());
  }

  // The receipt's grid selects nothing, yet a second click on the focus cell
  // edits it as in the other windows; the norm cell stays a chooser only.
  void secondClickOnTheFocusCellEdits_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("editing");
    QTest::newRow("bitumen") << 2 << 1 << true;
    QTest::newRow("a share's MIN") << 10 << 2 << true;
    QTest::newRow("the norm") << 1 << 1 << false;
  }

  void secondClickOnTheFocusCellEdits() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, editing);
    const std::string id = make(receipts(), "Смесь");
    receipt(id).addMaterial(material("Песок", 60, 300));
    ReceiptGrid* view = open(id);
    QVERIFY(view);
    Grid* g = view->grid();
    g->setFocus();
    g->setFocusCell(row == 2 ? 3 : 2, 1);

    click(g, row, column);
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QVERIFY(!g->isEditing());
    QCOMPARE(g->focusRow(), row);
    click(g, row, column);
    QTRY_COMPARE(g->isEditing(), editing);
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QCOMPARE(g->isEditing(), editing);
    QVERIFY(offered.isEmpty());
  }

  // A new receipt opens with its columns fitted to the headers; a material
  // added later, its long name and its bounds are shown whole.
  void columnsGrowToShowWhatChanged() {
    material("Щебень гранитный фракции 5-20 мм, карьер Северный", 20, 900);
    ReceiptGrid* view = open(std::string());
    QVERIFY(view);
    Grid* g = view->grid();
    const int opening = g->columnWidth(2);
    picks << QStringLiteral("Щебень гранитный фракции 5-20 мм, карьер Северный");
    action(IdAddMaterial)->trigger();
    QCOMPARE(g->rowCount(), 11);

    QVERIFY(typeInto(g, 10, 2, QStringLiteral("100")));
    QCOMPARE(rowTexts(g, 10, 1, 3), QStringList({"0.00", "100.00", "101.00"}));
    for (int c = 0; c <= 3; ++c)
      QVERIFY2(gridfit::showsWholeText(g, 10, c), qPrintable(QString::number(c)));
    QVERIFY(typeInto(g, 10, 2, QStringLiteral("5")));
    QVERIFY(g->columnWidth(2) >= opening);
  }

  // The chooser opens from the norm cell alone; any other double-click edits or does nothing.
  void normChooserOnlyFromTheNormCell() {
    norm("ГОСТ Б", 30, 70);
    const std::string a = norm("ГОСТ А", 20, 80);
    const std::string id = make(receipts(), "Смесь");
    ReceiptGrid* view = open(id);
    QVERIFY(view);
    Grid* g = view->grid();

    doubleClick(g, 2, 1);
    QVERIFY(g->isEditing());
    QTest::keyClick(editorOf(g), Qt::Key_Escape);
    doubleClick(g, 9, 1);
    QTest::keyClick(editorOf(g), Qt::Key_Escape);
    QVERIFY(offered.isEmpty());

    doubleClick(g, 1, 1); // cancelled
    QCOMPARE(offered.size(), 1);
    QCOMPARE(offered.front(), QStringList({"ГОСТ А", "ГОСТ Б"}));
    QVERIFY(!receipt(id).norm());
    QCOMPARE(g->text(1, 1), QString());

    picks << QStringLiteral("ГОСТ А");
    doubleClick(g, 1, 1);
    QVERIFY(!g->isEditing());
    QCOMPARE(receipt(id).norm().get(), norms().lookupTyped(a).get());
    QCOMPARE(g->text(1, 1), QStringLiteral("ГОСТ А"));
    QCOMPARE(receipt(id).envelopeUpper()[3], 80.0);
  }

  void addMaterialThroughTheChooser() {
    material("Щебень", 20, 900);
    material("Песок", 60, 300);
    const std::string id = make(receipts(), "Смесь");
    ReceiptGrid* view = open(id);
    QVERIFY(view);
    Grid* g = view->grid();
    QVERIFY(enabledEverywhere(IdAddMaterial));

    action(IdAddMaterial)->trigger(); // cancelled
    QCOMPARE(g->rowCount(), 10);
    picks << QStringLiteral("Песок");
    action(IdAddMaterial)->trigger();
    QCOMPARE(g->rowCount(), 11);
    QCOMPARE(rowTexts(g, 10, 0, 3), QStringList({"Песок", "0.00", "0.00", "100.00"}));
    picks << QStringLiteral("Щебень");
    action(IdAddMaterial)->trigger();
    QCOMPARE(rowTexts(g, 11, 0, 3), QStringList({"Щебень", "0.00", "0.00", "100.00"}));
    action(IdAddMaterial)->trigger();
    QCOMPARE(offered,
             QList<QStringList>({{"Песок", "Щебень"}, {"Песок", "Щебень"}, {"Щебень"}, {}}));
    QCOMPARE(receipt(id).entryCount(), 2);
  }

  // The remove command follows the focus cell; after a removal it acts on the
  // entry that moved into the place, and does nothing once none is left there.
  void removeFollowsTheFocusAndRepeats() {
    const std::string id = make(receipts(), "Смесь");
    for (const char* name : {"Первый", "Второй", "Третий"})
      receipt(id).addMaterial(material(name, 50, 100));
    ReceiptGrid* view = open(id);
    QVERIFY(view);
    Grid* g = view->grid();
    QVERIFY(disabledEverywhere(IdRemoveMaterial));

    g->setFocusCell(11, 2);
    QCOMPARE(view->selectedEntry(), 1);
    QVERIFY(enabledEverywhere(IdRemoveMaterial));
    g->setFocusCell(4, 1);
    QCOMPARE(view->selectedEntry(), -1);
    QVERIFY(disabledEverywhere(IdRemoveMaterial));
    g->setFocusCell(11, 0 + 1);

    action(IdRemoveMaterial)->trigger();
    QCOMPARE(g->rowCount(), 12);
    QCOMPARE(g->text(11, 0), QStringLiteral("Третий"));
    QVERIFY(enabledEverywhere(IdRemoveMaterial));

    action(IdRemoveMaterial)->trigger();
    QCOMPARE(g->rowCount(), 11);
    QCOMPARE(receipt(id).materialNameAt(0), cp1251("Первый"));

    action(IdRemoveMaterial)->trigger();
    QCOMPARE(g->rowCount(), 11);
    QCOMPARE(receipt(id).entryCount(), 1);
    QCOMPARE(g->text(10, 0), QStringLiteral("Первый"));
  }

  void renamingRewritesTheRowsAtOnce() {
    const std::string sand = material("Песок", 60, 300);
    const std::string stone = material("Щебень", 20, 900);
    const std::string gost = norm("ГОСТ", 30, 70);
    const std::string id = make(receipts(), "Смесь");
    receipt(id).setNorm(gost);
    receipt(id).addMaterial(sand);
    receipt(id).addMaterial(stone);
    ReceiptGrid* view = open(id);
    QVERIFY(view);
    materials().rename(stone, cp1251("Щебень 5-20"));
    norms().rename(gost, cp1251("ГОСТ 9128-2013"));
    QCOMPARE(view->grid()->text(11, 0), QStringLiteral("Щебень 5-20"));
    QCOMPARE(view->grid()->text(10, 0), QStringLiteral("Песок"));
    QCOMPARE(view->grid()->text(1, 1), QStringLiteral("ГОСТ 9128-2013"));
  }

  void optimisation_data() {
    QTest::addColumn<double>("sandPassing");
    QTest::addColumn<double>("stonePassing");
    QTest::addColumn<bool>("withNorm");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("shares");
    // Sand costs 50 and stone 100; the norm asks 50 to 70 % passing at every
    // sieve, narrowed to 52 to 68 % by the form factor 0.8.
    QTest::newRow("solved") << 40.0 << 80.0 << true << QString() << QString()
                            << QStringList{"70.00", "30.00"};
    QTest::newRow("only in a wider corridor") << 69.5 << 69.5 << true << "Невыполнимый формфактор."
                                              << "Внимание!" << QStringList{"100.00", "0.00"};
    QTest::newRow("no solution") << 40.0 << 30.0 << true << "Система не имеет решений."
                                 << "Внимание!" << QStringList{"25.00", "75.00"};
    QTest::newRow("no norm") << 40.0 << 80.0 << false << "Для рецепта не выбран ГОСТ."
                             << "Внимание!" << QStringList{"25.00", "75.00"};
  }

  // Each outcome through the command: at most one message, shown before any share changes.
  void optimisation() {
    QFETCH(double, sandPassing);
    QFETCH(double, stonePassing);
    QFETCH(bool, withNorm);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    QFETCH(QStringList, shares);
    const std::string id = make(receipts(), "Смесь");
    Receipt& r = receipt(id);
    r.addMaterial(material("Песок", sandPassing, 50));
    r.addMaterial(material("Щебень", stonePassing, 100));
    r.setShare(0, 25);
    r.setShare(1, 75);
    if (withNorm)
      r.setNorm(norm("ГОСТ", 50, 70));
    ReceiptGrid* view = open(id);
    QVERIFY(view);
    AnnouncementLog log(r);
    qsizetype messagesAtFirstShare = -1;
    log.onChange = [&](std::uint32_t flags, std::int32_t) {
      if ((flags & ShareChanged) && messagesAtFirstShare < 0)
        messagesAtFirstShare = Modal::shown().size();
    };
    Modal::clearShown();

    action(IdOptimize)->trigger();

    const QList<Modal::Shown>& shown = Modal::shown();
    QCOMPARE(shown.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
      // A widened composition's message says more below the plain text.
      QCOMPARE(shown.front().text.section(QLatin1Char('\n'), 0, 0), message);
      QCOMPARE(shown.front().caption, caption);
      QCOMPARE(shown.front().buttons, MessageBox::Buttons(QMessageBox::Ok));
    }
    if (messagesAtFirstShare >= 0)
      QCOMPARE(messagesAtFirstShare, shown.size());
    QCOMPARE(QStringList({view->grid()->text(10, 1), view->grid()->text(11, 1)}), shares);
    QCOMPARE(r.formFactor(), 0.8);
    QVERIFY(!QApplication::overrideCursor());
  }

  // Found only at a wider factor, the shares may leave the norm: the message
  // says the factor they were found at and the sieves where the mix leaves
  // the norm's own envelope, with the values and the limits; the receipt keeps
  // its form factor; the norm cell is marked for as long as the mix stays outside.
  void aWidenedOptimisationSaysWhereTheMixLeavesTheNorm() {
    const std::string sand = material("Песок", 50, 300);
    const std::string gost = make(norms(), "ГОСТ 9128");
    Norm& n = *norms().lookupTyped(gost);
    n.setUpper(0, 100);
    for (int s : {6, 7}) { // 5 and 10 mm
      n.setUpper(s, 60);
      n.setLower(s, 40);
    }
    const std::string id = make(receipts(), "Смесь");
    Receipt& r = receipt(id);
    r.setNorm(gost);
    r.addMaterial(sand);
    r.setShare(0, 100);
    ReceiptGrid* view = open(id);
    QVERIFY(view);
    Grid* g = view->grid();
    const QColor normTint(255, 225, 225);
    QCOMPARE(g->background(1, 1), normTint);
    QCOMPARE(g->toolTip(1, 1), QStringLiteral("ГОСТ 9128"));

    // 63 % fits the corridor from 1.3 on, where its top reaches 60 + 10 · 0.3.
    materials().lookupTyped(sand)->setPassing(6, 63);
    for (int s = 7; s < SieveCount; ++s)
      materials().lookupTyped(sand)->setPassing(s, 63);
    const QString outside = QStringLiteral("Смесь выходит за пределы ГОСТа:\n"
                                           "сито 5 мм: 63.00 % при пределах 40.00–60.00 %\n"
                                           "сито 10 мм: 63.00 % при пределах 40.00–60.00 %");
    QVERIFY(g->background(1, 1) != normTint);
    QCOMPARE(g->toolTip(1, 1), QStringLiteral("ГОСТ 9128\n\n") + outside);

    Modal::clearShown();
    action(IdOptimize)->trigger();
    QCOMPARE(Modal::shown().size(), 1);
    QCOMPARE(Modal::shown().front().text,
             QStringLiteral("Невыполнимый формфактор.\n\n"
                            "Доли найдены при формфакторе 1.30; в рецепте он не изменён.\n") +
                 outside);
    QCOMPARE(g->text(4, 1), QStringLiteral("0.80"));
    QCOMPARE(r.formFactor(), 0.8);
    QVERIFY(program.app->mainWindow()->statusBar()->currentMessage().startsWith(
        QStringLiteral("Оптимизировано: «Смесь», цена смеси")));

    // Back inside the envelope, the mark goes.
    for (int s = 6; s < SieveCount; ++s)
      materials().lookupTyped(sand)->setPassing(s, 55);
    QCOMPARE(g->background(1, 1), normTint);
    QCOMPARE(g->toolTip(1, 1), QStringLiteral("ГОСТ 9128"));
  }

  // A shares column, or a block of the entries, is selected with the keyboard
  // and copied as a spreadsheet takes it: rows by line feeds, cells by tabs.
  void entriesCopyAsASpreadsheetTakesThem() {
    const std::string id = make(receipts(), "Смесь");
    Receipt& r = receipt(id);
    const double shares[] = {40, 32.5, 27.5};
    for (double share : shares) {
      r.addMaterial(material(("Материал " + std::to_string(int(share))).c_str(), 50, 100));
      r.setShare(r.entryCount() - 1, share);
    }
    r.setMinShare(1, 12.25);
    ReceiptGrid* view = open(id);
    QVERIFY(view);
    Grid* g = view->grid();
    QAbstractItemView* table = g->view();
    table->setFocus();
    click(g, 10, 1);
    QTest::keyClick(table, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(table, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("40.00\n32.50\n27.50\n"));
    QTest::keyClick(table, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("40.00\t0.00\n32.50\t12.25\n27.50\t0.00\n"));
    QVERIFY(!g->isEditing());
  }

  // The norm's name shows whole in the cell's tooltip while the column is cut
  // at 200 pixels, and a new name is shown whole in the cell and the tooltip.
  void aLongNormNameShowsWhole() {
    const QString longName = QStringLiteral(
        "ГОСТ 9128-2013 Смеси асфальтобетонные дорожные, аэродромные и асфальтобетон");
    const std::string gost = flatNorm(longName.toUtf8().constData(), 0, 100);
    const std::string id = make(receipts(), "Смесь");
    receipt(id).setNorm(gost);
    ReceiptGrid* view = open(id);
    QVERIFY(view);
    Grid* g = view->grid();
    QCOMPARE(g->columnWidth(1), 200);
    QVERIFY(!gridfit::showsWholeText(g, 1, 1));
    QCOMPARE(g->toolTip(1, 1), longName);
    const QString renamed = longName + QStringLiteral(" (с изменениями 2020 года)");
    norms().rename(gost, *fromQt(renamed));
    QCOMPARE(g->text(1, 1), renamed);
    QCOMPARE(g->toolTip(1, 1), renamed);
    QVERIFY(gridfit::showsWholeText(g, 1, 1));
  }

  // A bound still being typed when the command comes from the toolbar is
  // taken first: the optimisation keeps to it, and nothing lands on its result later.
  void optimisationTakesTheBoundStillBeingTyped() {
    const std::string id = make(receipts(), "Смесь");
    Receipt& r = receipt(id);
    r.addMaterial(material("Песок", 40, 50));
    r.addMaterial(material("Щебень", 80, 100));
    r.setNorm(norm("ГОСТ", 50, 70));
    ReceiptGrid* view = open(id);
    QVERIFY(view);
    Grid* g = view->grid();
    g->setFocus();
    g->setFocusCell(11, 2);
    QTest::keyClick(g->view(), Qt::Key_5);
    QTest::keyClick(editorOf(g), Qt::Key_0);
    QVERIFY(g->isEditing());

    QTest::mouseClick(program.app->mainWindow()->toolBar()->widgetForAction(action(IdOptimize)),
                      Qt::LeftButton);

    QVERIFY(!g->isEditing());
    QCOMPARE(r.minShareAt(1), 50.0);
    QCOMPARE(QStringList({g->text(10, 1), g->text(11, 1), g->text(11, 2)}),
             QStringList({"50.00", "50.00", "50.00"}));
  }

  // The optimisation asks from under its busy cursor; the real box it shows
  // has the arrow over it, and the busy cursor is gone once it is answered.
  void messageUnderTheBusyCursorShowsTheArrow() {
    const std::string id = make(receipts(), "Смесь");
    receipt(id).addMaterial(material("Песок", 60, 300));
    QVERIFY(open(id));
    QString boxText;
    int shapeOverBox = -1;
    showNextBox(QMessageBox::Ok, [&](QMessageBox& shown) {
      boxText = shown.text();
      const QCursor* cursor = QApplication::overrideCursor();
      shapeOverBox = cursor ? int(cursor->shape()) : int(Qt::ArrowCursor);
    });

    action(IdOptimize)->trigger();

    QCOMPARE(boxText, QStringLiteral("Для рецепта не выбран ГОСТ."));
    QCOMPARE(shapeOverBox, int(Qt::ArrowCursor));
    QVERIFY(!QApplication::overrideCursor());
  }

  // The driver every report of this test writes to, in place of the office.
  RecordingDriver& recordReport() {
    const auto driver = std::make_shared<RecordingDriver>();
    ReportDrivers::setFactory([driver](const std::function<void()>&) { return driver; });
    return *driver;
  }

  // The report looks at the template before it asks the office for it.
  void placeTemplate() {
    QFile file(program.path("korvell.xls"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("template");
  }

  void reportGoesToTheTemplateInTheProgramFolder() {
    placeTemplate();
    RecordingDriver& driver = recordReport();
    const std::string id = make(receipts(), "Смесь А");
    receipt(id).setNorm(norm("ГОСТ", 30, 70));
    receipt(id).addMaterial(material("Песок", 60, 300));
    receipt(id).setShare(0, 100);
    QVERIFY(open(id));
    QVERIFY(enabledEverywhere(IdReport));

    action(IdReport)->trigger();

    QVERIFY(driver.calls().size() > 3);
    QCOMPARE(driver.calls().at(1).operation, std::string("openWorkbook"));
    QCOMPARE(QString::fromStdString(driver.calls().at(1).argument), program.path("korvell.xls"));
    bool nameWritten = false;
    for (const RecordingDriver::Call& call : driver.cells())
      nameWritten = nameWritten || call.value == RecordingDriver::Value(cp1251("Смесь А"));
    QVERIFY(nameWritten);
    QVERIFY(Modal::shown().isEmpty());
  }

  void reportFailureIsOneMessage() {
    placeTemplate();
    RecordingDriver& driver = recordReport();
    driver.failAt(1, static_cast<std::int32_t>(0x80004003));
    const std::string id = make(receipts(), "Смесь");
    QVERIFY(open(id));
    action(IdReport)->trigger();
    QCOMPARE(Modal::shown().size(), 1);
    // The start, then letting go of what it started.
    QCOMPARE(driver.calls().size(), size_t(2));
    QCOMPARE(driver.calls().back().operation, std::string("abandon"));
  }

  // The PDF command asks for the file first: cancelled, the office is never
  // asked; named, the filled workbook is exported to that very file.
  void pdfReportGoesToTheFileTheUserNames() {
    placeTemplate();
    RecordingDriver& driver = recordReport();
    const std::string id = make(receipts(), "Смесь А/Б");
    receipt(id).addMaterial(material("Песок", 60, 300));
    receipt(id).setShare(0, 100);
    QVERIFY(open(id));
    QVERIFY(action(IdPdfReport)->isEnabled());

    action(IdPdfReport)->trigger();
    QCOMPARE(Modal::shown().size(), 1);
    QCOMPARE(Modal::shown().front().kind, QStringLiteral("QFileDialog"));
    QVERIFY(driver.calls().empty());

    QTemporaryDir out;
    const QString chosen = out.filePath(QStringLiteral("отчёт.pdf"));
    QString suggested;
    Modal::answerNext<QFileDialog>([&](QFileDialog& dialog) {
      suggested = QFileInfo(dialog.selectedFiles().value(0)).fileName();
      dialog.selectFile(chosen);
      static_cast<QDialog&>(dialog).done(QDialog::Accepted);
    });
    action(IdPdfReport)->trigger();
    QCOMPARE(suggested, QStringLiteral("Смесь А_Б.pdf"));
    QVERIFY(driver.cell("A10") == RecordingDriver::Value(cp1251("Смесь А/Б")));
    QCOMPARE(driver.calls().back().operation, std::string("exportPdf"));
    QCOMPARE(QFile::decodeName(driver.calls().back().argument.c_str()), chosen);
    QCOMPARE(Modal::shown().size(), 2);
  }
};

QTEST_MAIN(TestReceiptGrid)
#include "tst_receiptgrid.moc"
