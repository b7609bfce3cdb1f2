#include "ViewFixture.h"

#include "ChangeFlags.h"
#include "documents/DocumentWindow.h"
#include "documents/NormGrid.h"
#include "documents/SieveSeriesDialog.h"
#include "Norm.h"
#include "platform/ModalSeam.h"
#include "shell/Commands.h"
#include "shell/MainWindow.h"
#include "SieveSet.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUndoStack>

using namespace shell;
using namespace views;

// The norm window's grid: the envelope rows with the bounds a setter moves,
// and the requirement texts typed in any column of their row.
class TestNormGrid : public QObject {
  Q_OBJECT

private:
  ProgramUnderTest program;

  NormStorage& norms() const { return *NormStorage::instance(); }
  Norm& norm(const std::string& id) const { return *norms().lookupTyped(id); }
  NormGrid* open(const std::string& id) const {
    return openView<NormGrid>(*program.app, KindNorm, id);
  }
  static QStringList allCells(const QString& text) { return QStringList(11, text); }

private slots:
  void initTestCase() { program.isolate(); }
  void init() { QVERIFY(program.start()); }
  void cleanup() { program.exit(); }

  void newNormLayout() {
    newNormsOnDefaultSeries();
    NormGrid* view = open(std::string());
    QVERIFY(view);
    Grid* g = view->grid();
    QCOMPARE(g->rowCount(), 16);
    QCOMPARE(g->columnCount(), 12);
    QCOMPARE(rowTexts(g, 0, 0, 11), QStringList({"", "40", "20", "15", "10", "5", "2.5", "1.25",
                                                 "0.63", "0.315", "0.14", "0.071"}));
    QStringList names;
    for (int r = 1; r < 16; ++r)
      names << g->text(r, 0);
    QCOMPARE(names, QStringList({"MAX", "MIN", "Пористость", "Ост. пористость", "Водонасыщение",
                                 "Пред.пр.(+50°С)", "Пред.пр.(+20°С)", "Пред.пр.(0°С)", "Коэф.вар.",
                                 "Коэф.вод.", "Коэф.вод.длит.", "Плотность", "Уд.эф.акт.",
                                 "Сдвигоуст.", "Трещиност."}));
    QCOMPARE(rowTexts(g, 1, 1, 11), allCells("0.00"));
    QCOMPARE(rowTexts(g, 2, 1, 11), allCells("0.00"));
    for (int r = 3; r < 16; ++r) {
      QCOMPARE(g->text(r, 1), QString());
      QCOMPARE(g->background(r, 1), QColor(225, 255, 255));
      QVERIFY(g->isEditable(r, 5));
    }
    for (int c = 1; c <= 11; ++c) {
      QCOMPARE(g->background(1, c), QColor(255, 225, 225));
      QCOMPARE(g->background(2, c), QColor(225, 255, 225));
    }
    QCOMPARE(g->font(0, 3).weight(), QFont::ExtraBold);
    QCOMPARE(g->font(1, 3).weight(), QFont::Normal);
  }

  void filledNormLayout() {
    const std::string id = make(norms(), "ГОСТ 9128-2013 тип А");
    Norm& n = norm(id);
    for (int s = SieveCount - 1; s >= 0; --s) {
      n.setUpper(s, 10 + 9 * s);
      n.setLower(s, 2 + 7 * s);
    }
    n.setRequirement(0, cp1251("2,5-5,0"));
    n.setRequirement(12, cp1251("не менее 3,5"));
    NormGrid* view = open(id);
    QVERIFY(view);
    Grid* g = view->grid();
    // The largest sieve at the left.
    QCOMPARE(rowTexts(g, 1, 1, 11),
             QStringList({"100.00", "91.00", "82.00", "73.00", "64.00", "55.00", "46.00", "37.00",
                          "28.00", "19.00", "10.00"}));
    QCOMPARE(rowTexts(g, 2, 1, 11),
             QStringList({"72.00", "65.00", "58.00", "51.00", "44.00", "37.00", "30.00", "23.00",
                          "16.00", "9.00", "2.00"}));
    QCOMPARE(g->text(3, 1), QStringLiteral("2,5-5,0"));
    QCOMPARE(g->text(15, 1), QStringLiteral("не менее 3,5"));
  }

  // A norm on the newer standards' series shows its own sieves, largest first,
  // and a bound typed under one sets that sieve; a change of series redraws them.
  void aNormOnAnotherSeriesShowsItsSieves() {
    const std::string id = make(norms(), "ГОСТ Р 58406.1");
    Norm& n = norm(id);
    n.setSieves(standardSieveSets()[1].sieves);
    NormGrid* view = open(id);
    QVERIFY(view);
    Grid* g = view->grid();
    QCOMPARE(g->columnCount(), 14);
    QCOMPARE(rowTexts(g, 0, 0, 13), QStringList({"", "45", "31.5", "22.4", "16", "11.2", "8", "4",
                                                 "2", "1", "0.5", "0.25", "0.125", "0.063"}));
    QVERIFY(typeInto(g, 1, 5, "70"));
    QCOMPARE(n.upperBounds()[8], 70.0);
    QCOMPARE(g->text(1, 4), QStringLiteral("70.00")); // 16 mm raised with it
    n.setSieves(SieveSet());
    QCOMPARE(g->columnCount(), 12);
    QCOMPARE(g->text(0, 1), QStringLiteral("40"));
  }

  // "Ряд сит...": a typed series that is none is refused beside its field; one
  // that is puts the norm on it as one step of the history, undone whole.
  void theSeriesIsChosenInItsDialogAndUndone() {
    const std::string id = make(norms(), "ГОСТ");
    Norm& n = norm(id);
    n.setUpper(10, 100);
    QVERIFY(open(id));
    QStringList refusals;
    bool okWhileRefused = true;
    Modal::answerNext<SieveSeriesDialog>([&](SieveSeriesDialog& dialog) {
      QCOMPARE(dialog.standardsField()->currentText(), QStringLiteral("ГОСТ 9128 (0.071–40 мм)"));
      dialog.sizesField()->setText(QStringLiteral("1 0,5 2"));
      refusals << dialog.refusalLabel()->text();
      okWhileRefused = dialog.okButton()->isEnabled();
      dialog.sizesField()->setText(QStringLiteral("0,063; 0,125 0,25 0,5 1 2 4 8 11,2 16 22,4"));
      refusals << dialog.refusalLabel()->text();
      dialog.okButton()->click();
    });
    program.app->mainWindow()->runCommand(IdSieveSeries);
    QCOMPARE(Modal::pendingAnswers(), 0);
    QCOMPARE(refusals, QStringList({"Сито 2 (0.5 мм): размер меньше предыдущего 1 мм; сита идут "
                                    "от мелкого к крупному.",
                                    ""}));
    QVERIFY(!okWhileRefused);
    QCOMPARE(n.sieves().count(), 11);
    QCOMPARE(n.sieves().size(10), 22.4);
    NormGrid* view = open(id);
    QCOMPARE(view->grid()->text(0, 1), QStringLiteral("22.4"));
    QAction* undo = program.app->mainWindow()->action(IdUndo);
    QCOMPARE(undo->text(), QStringLiteral("О&тменить: ряд сит — ГОСТ"));
    undo->trigger();
    QVERIFY(n.sieves().isDefault());
    QCOMPARE(n.upper()[10], 100.0);
    QCOMPARE(view->grid()->text(0, 1), QStringLiteral("40"));
  }

  // "Новый ГОСТ" asks for the series first. Enter keeps the default it offers;
  // a standard's chosen by name makes the norm on that one, its window showing
  // those sieves. The creation is one step: undone, the norm and its window
  // are gone; redone, it is back on its series.
  void aNewNormIsMadeOnTheSeriesChosen() {
    MainWindow* frame = program.app->mainWindow();
    QString offered;
    Modal::answerNext<SieveSeriesDialog>(
        [&](SieveSeriesDialog& dialog) {
          offered = dialog.standardsField()->currentText();
          QTest::keyClick(dialog.sizesField(), Qt::Key_Return);
        },
        Modal::Show::Visible);
    frame->runCommand(IdNewNorm);
    QCOMPARE(offered, QStringLiteral("ГОСТ 9128 (0.071–40 мм)"));
    DocumentWindow* plain = frame->activeDocumentWindow();
    QVERIFY(plain && plain->shownDocument());
    QVERIFY(norm(plain->shownDocument()->id()).sieves().isDefault());
    QCOMPARE(plain->gridView()->grid()->columnCount(), 12);

    const int before = norms().count();
    Modal::answerNext<SieveSeriesDialog>(
        [](SieveSeriesDialog& dialog) {
          dialog.standardsField()->setFocus();
          QTest::keyClick(dialog.standardsField(), Qt::Key_Down);
          dialog.okButton()->click();
        },
        Modal::Show::Visible);
    frame->runCommand(IdNewNorm);
    QCOMPARE(Modal::pendingAnswers(), 0);
    DocumentWindow* window = frame->activeDocumentWindow();
    QVERIFY(window && window != plain);
    const std::string id = window->shownDocument()->id();
    QCOMPARE(norm(id).sieves(), standardSieveSets()[1].sieves);
    Grid* g = window->gridView()->grid();
    QCOMPARE(g->columnCount(), 14);
    QCOMPARE(g->text(0, 1), QStringLiteral("45"));
    QCOMPARE(g->text(0, 13), QStringLiteral("0.063"));
    QCOMPARE(norms().count(), before + 1);

    QAction* undo = frame->action(IdUndo);
    QCOMPARE(undo->text(), QStringLiteral("О&тменить: создание «Безымянный ГОСТ»"));
    undo->trigger();
    QVERIFY(!norms().lookup(id));
    QCOMPARE(norms().count(), before);
    QCOMPARE(frame->documentWindows().size(), 1);
    QCOMPARE(frame->documentWindows().first(), plain);
    frame->action(IdRedo)->trigger();
    QVERIFY(norms().lookup(id));
    QCOMPARE(norm(id).sieves().count(), 13);
  }

  // Cancel in the series dialog makes no norm, no window and no step.
  void aNewNormCancelledIsNone() {
    MainWindow* frame = program.app->mainWindow();
    const int before = norms().count();
    Modal::answerNext<SieveSeriesDialog>(
        [](SieveSeriesDialog& dialog) { QTest::keyClick(dialog.sizesField(), Qt::Key_Escape); },
        Modal::Show::Visible);
    frame->runCommand(IdNewNorm);
    QCOMPARE(Modal::pendingAnswers(), 0);
    QCOMPARE(Modal::shown().size(), 1);
    QCOMPARE(Modal::shown().first().answer, int(QDialog::Rejected));
    QCOMPARE(norms().count(), before);
    QVERIFY(frame->documentWindows().isEmpty());
    QCOMPARE(program.app->history()->count(), 0);
  }

  // Every bound a setter moves is rewritten, no other: the cells start with a marker.
  void boundEditsRewriteEveryMovedBound_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("upper");
    QTest::addColumn<QStringList>("lower");
    const QString m = QStringLiteral("?");
    // From a new norm: all bounds 0.
    QTest::newRow("MAX above 100")
        << 1 << 6 << "120"
        << QStringList{"100.00", "100.00", "100.00", "100.00", "100.00", "100.00", m, m, m, m, m}
        << allCells(m);
    QTest::newRow("MIN pushes MAX up")
        << 2 << 6 << "40"
        << QStringList{"40.00", "40.00", "40.00", "40.00", "40.00", "40.00", m, m, m, m, m}
        << QStringList{"40.00", "40.00", "40.00", "40.00", "40.00", "40.00", m, m, m, m, m};
    QTest::newRow("comma on the finest sieve")
        << 1 << 11 << "7,5" << allCells("7.50") << allCells(m);
    QTest::newRow("unchanged") << 2 << 3 << "0" << allCells(m)
                               << QStringList{m, m, "0", m, m, m, m, m, m, m, m};
  }

  void boundEditsRewriteEveryMovedBound() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QStringList, upper);
    QFETCH(QStringList, lower);
    const std::string id = make(norms(), "ГОСТ");
    NormGrid* view = open(id);
    QVERIFY(view);
    Grid* g = view->grid();
    for (int r = 1; r <= 2; ++r)
      for (int c = 1; c <= 11; ++c)
        g->setText(r, c, QStringLiteral("?"));

    QVERIFY(typeInto(g, row, column, typed));

    QCOMPARE(rowTexts(g, 1, 1, 11), upper);
    QCOMPARE(rowTexts(g, 2, 1, 11), lower);
  }

  void maxBelowMinDragsMinDown() {
    // Lowering MAX below MIN drags MIN down with it, on the sieves the setter names.
    const std::string id = make(norms(), "ГОСТ");
    Norm& n = norm(id);
    n.setLower(5, 40);
    NormGrid* view = open(id);
    QVERIFY(view);
    Grid* g = view->grid();
    QVERIFY(typeInto(g, 1, 3, QStringLiteral("30")));
    QCOMPARE(n.upper()[8], 30.0);
    QCOMPARE(n.lower()[8], 30.0);
    QCOMPARE(rowTexts(g, 1, 1, 11), QStringList({"40.00", "40.00", "30.00", "30.00", "30.00",
                                                 "30.00", "0.00", "0.00", "0.00", "0.00", "0.00"}));
    QCOMPARE(rowTexts(g, 2, 1, 11), QStringList({"40.00", "40.00", "30.00", "30.00", "30.00",
                                                 "30.00", "0.00", "0.00", "0.00", "0.00", "0.00"}));
  }

  void requirementEdits_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::newRow("porosity in its own column") << 3 << 1 << "2,5-5,0";
    QTest::newRow("porosity in column 5") << 3 << 5 << "2-4,5 %";
    QTest::newRow("crack resistance in the last column") << 15 << 11 << "3,5-7,0";
  }

  // A requirement typed anywhere in its row is stored as typed, shows at once
  // in column 1, and is what the library keeps; the next window shows it there too.
  void requirementEdits() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, typed);
    const std::string id = make(norms(), "ГОСТ");
    norm(id).setRequirement(row - 3, cp1251("прежнее"));
    NormGrid* view = open(id);
    QVERIFY(view);
    Grid* g = view->grid();
    {
      // Ends before the program does: it unregisters from the norm, which goes with the program.
      AnnouncementLog log(norm(id));

      QVERIFY(typeInto(g, row, column, typed));

      QCOMPARE(toQt(norm(id).requirements()[static_cast<size_t>(row - 3)]), typed);
      QVERIFY(log.calls.empty());
      QCOMPARE(g->text(row, column), typed);
      QCOMPARE(g->text(row, 1), typed);
    }

    program.app->mainWindow()->activeDocumentWindow()->close();
    view = open(id);
    QVERIFY(view);
    QCOMPARE(view->grid()->text(row, 1), typed);

    program.exit();
    QVERIFY(fileBytes(program.path("norms.storage")).contains(fromQt(typed)->c_str()));
  }

  // Only column 1 can empty a requirement: an edit left as it was, in any
  // column, changes nothing, and nor does an empty text in columns 2 to 11.
  void emptyEditsKeepTheRequirement_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typedFirst");
    QTest::addColumn<bool>("escape"); // else Delete
    QTest::addColumn<QString>("kept");
    const QString old = QStringLiteral("2,5-5,0");
    QTest::newRow("Escape on an empty cell under 5") << 5 << QString() << true << old;
    QTest::newRow("Delete on an empty cell under 5") << 5 << QString() << false << old;
    QTest::newRow("Escape in column 1") << 1 << QString() << true << old;
    QTest::newRow("Delete what was typed in the last column")
        << 11 << QStringLiteral("3-4") << false << QStringLiteral("3-4");
    QTest::newRow("Delete in column 1 empties it") << 1 << QString() << false << QString();
  }

  void emptyEditsKeepTheRequirement() {
    QFETCH(int, column);
    QFETCH(QString, typedFirst);
    QFETCH(bool, escape);
    QFETCH(QString, kept);
    const std::string id = make(norms(), "ГОСТ");
    norm(id).setRequirement(0, cp1251("2,5-5,0"));
    NormGrid* view = open(id);
    QVERIFY(view);
    Grid* g = view->grid();
    if (!typedFirst.isEmpty())
      QVERIFY(typeInto(g, 3, column, typedFirst));

    if (escape) {
      doubleClick(g, 3, column);
      QVERIFY(g->isEditing());
      QTest::keyClick(editorOf(g), Qt::Key_Escape);
    } else {
      g->setFocus();
      g->setFocusCell(3, column);
      QTest::keyClick(g->view(), Qt::Key_Delete);
    }
    QVERIFY(!g->isEditing());

    QCOMPARE(toQt(norm(id).requirements()[0]), kept);
    // Column 1 shows what the norm keeps.
    QCOMPARE(g->text(3, 1), kept);
    program.exit();
    const QByteArray library = fileBytes(program.path("norms.storage"));
    QCOMPARE(library.contains("2,5-5,0"), kept == QStringLiteral("2,5-5,0"));
    if (!kept.isEmpty())
      QVERIFY(library.contains(fromQt(kept)->c_str()));
  }

  // Columns open fitted to their texts; a text that grows later widens its
  // column, and a shorter one never narrows it below where it opened.
  void columnsGrowToShowWhatChanged() {
    newNormsOnDefaultSeries();
    NormGrid* view = open(std::string());
    QVERIFY(view);
    Grid* g = view->grid();
    const int opening = g->columnWidth(1);

    QVERIFY(typeInto(g, 1, 1, QStringLiteral("100")));
    QCOMPARE(g->text(1, 1), QStringLiteral("100.00"));
    QVERIFY2(gridfit::showsWholeText(g, 1, 1), qPrintable(QString::number(g->columnWidth(1))));
    QVERIFY(typeInto(g, 4, 5, QStringLiteral("не более 1,5 % по объёму")));
    QVERIFY(gridfit::showsWholeText(g, 4, 5));

    QVERIFY(typeInto(g, 1, 1, QStringLiteral("1")));
    QCOMPARE(g->text(1, 1), QStringLiteral("1.00"));
    QVERIFY(g->columnWidth(1) >= opening);
    QVERIFY(gridfit::showsWholeText(g, 2, 1));
  }

  void requirementOutsideTheCodePageIsRefused() {
    const std::string id = make(norms(), "ГОСТ");
    norm(id).setRequirement(1, cp1251("1-3"));
    NormGrid* view = open(id);
    QVERIFY(view);
    QVERIFY(typeInto(view->grid(), 4, 1, QStringLiteral("≥ 5 ✓")));
    QCOMPARE(norm(id).requirements()[1], std::string("1-3"));
    QCOMPARE(view->grid()->text(4, 1), QStringLiteral("1-3"));
    QCOMPARE(Modal::shown().size(), 1);
    QCOMPARE(Modal::shown().front().caption, QStringLiteral("Внимание!"));
  }

  void headerCellsChangeNothing() {
    const std::string id = make(norms(), "ГОСТ");
    NormGrid* view = open(id);
    QVERIFY(view);
    Grid* g = view->grid();
    AnnouncementLog log(norm(id));
    // The base calls cellEdited for any cell the grid reports; the headers have no meaning.
    view->cellEdited(0, 3);
    view->cellEdited(1, 0);
    view->cellEdited(1, 12);
    QVERIFY(log.calls.empty());
    QCOMPARE(g->text(1, 0), QStringLiteral("MAX"));
  }
};

QTEST_MAIN(TestNormGrid)
#include "tst_normgrid.moc"
