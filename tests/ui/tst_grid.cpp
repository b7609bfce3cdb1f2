#include "grid/Grid.h"
#include "GridFit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

// Drives the grid the way a user does, through keys and clicks, and checks
// the cell texts together with the order of the notifications a view hears.
class TestGrid : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<QWidget> window;
  Grid* grid = nullptr;
  QStringList log;

  QWidget* focused() const { return QApplication::focusWidget(); }
  QWidget* editor() const {
    QWidget* w = focused();
    return w && w != grid->view() && grid->view()->isAncestorOf(w) ? w : nullptr;
  }
  void type(const QString& text) {
    for (QChar c : text)
      QTest::keyClick(editor() ? editor() : grid->view(), c.toLatin1());
  }
  void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(editor() ? editor() : grid->view(), k, modifiers);
  }
  void click(int row, int column, bool twice = false) {
    const QPoint at = grid->view()->viewport()->mapFrom(grid, grid->cellRect(row, column).center());
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, at);
    // A double-click is a click followed by the second press.
    if (twice)
      QTest::mouseDClick(grid->view()->viewport(), Qt::LeftButton, {}, at);
  }
  static QString cell(const char* what, int row, int column) {
    return QStringLiteral("%1 %2 %3").arg(QLatin1String(what)).arg(row).arg(column);
  }

private slots:
  void init() {
    window = std::make_unique<QWidget>();
    window->resize(600, 400);
    auto* layout = new QVBoxLayout(window.get());
    grid = new Grid(window.get());
    layout->addWidget(grid);
    grid->setRowCount(5);
    grid->setColumnCount(4);
    grid->setFixedRowCount(1);
    grid->setFixedColumnCount(1);
    for (int c = 1; c < 4; ++c)
      grid->setText(0, c, QStringLiteral("H%1").arg(c));
    for (int r = 1; r < 5; ++r) {
      grid->setText(r, 0, QStringLiteral("R%1").arg(r));
      for (int c = 1; c < 4; ++c)
        grid->setText(r, c, QStringLiteral("%1.%2").arg(r).arg(c));
    }
    grid->setCellState(3, 2, Grid::ReadOnly);
    grid->setDropDown(4, 3, {QStringLiteral("Да"), QStringLiteral("Нет")});
    log.clear();
    connect(grid, &Grid::beforeEdit, this,
            [this](int r, int c) { log << cell("before", r, c); });
    connect(grid, &Grid::afterEdit, this, [this](int r, int c) {
      log << cell("after", r, c) + QLatin1Char('=') + grid->text(r, c);
    });
    connect(grid, &Grid::focusCellChanged, this,
            [this](int r, int c) { log << cell("focus", r, c); });
    connect(grid, &Grid::doubleClicked, this,
            [this](int r, int c) { log << cell("double", r, c); });
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    grid->setFocus();
  }

  void cleanup() { window.reset(); }

  void enterStoresTheTypedText() {
    grid->setFocusCell(1, 1);
    log.clear();
    type(QStringLiteral("45"));
    QVERIFY(grid->isEditing());
    key(Qt::Key_Return);
    QVERIFY(!grid->isEditing());
    QCOMPARE(grid->text(1, 1), QStringLiteral("45"));
    QCOMPARE(log, QStringList({cell("before", 1, 1), cell("after", 1, 1) + "=45"}));
    QCOMPARE(grid->focusRow(), 1);
    QCOMPARE(grid->focusColumn(), 1);
  }

  void enterOpensTheEditorOnTheCellsText() {
    grid->setFocusCell(2, 1);
    log.clear();
    key(Qt::Key_Return);
    auto* line = qobject_cast<QLineEdit*>(editor());
    QVERIFY(line);
    QCOMPARE(line->text(), QStringLiteral("2.1"));
    key(Qt::Key_Return);
    QCOMPARE(log, QStringList({cell("before", 2, 1), cell("after", 2, 1) + "=2.1"}));
  }

  void escapeRestoresAndStillNotifies() {
    grid->setFocusCell(2, 2);
    log.clear();
    type(QStringLiteral("99"));
    key(Qt::Key_Escape);
    QVERIFY(!grid->isEditing());
    QCOMPARE(grid->text(2, 2), QStringLiteral("2.2"));
    QCOMPARE(log, QStringList({cell("before", 2, 2), cell("after", 2, 2) + "=2.2"}));
  }

  void movingKeysEndTheEditAndOpenTheNext_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("toRow");
    QTest::addColumn<int>("toColumn");
    QTest::addColumn<bool>("editing");
    QTest::newRow("tab") << 1 << 1 << int(Qt::Key_Tab) << 0 << 1 << 2 << true;
    QTest::newRow("shift tab") << 1 << 2 << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << 1 << 1
                               << true;
    QTest::newRow("tab at the row end wraps") << 1 << 3 << int(Qt::Key_Tab) << 0 << 2 << 1 << true;
    QTest::newRow("down") << 1 << 1 << int(Qt::Key_Down) << 0 << 2 << 1 << true;
    QTest::newRow("up") << 2 << 1 << int(Qt::Key_Up) << 0 << 1 << 1 << true;
    QTest::newRow("right") << 2 << 1 << int(Qt::Key_Right) << 0 << 2 << 2 << true;
    QTest::newRow("left") << 2 << 2 << int(Qt::Key_Left) << 0 << 2 << 1 << true;
    QTest::newRow("page down") << 1 << 1 << int(Qt::Key_PageDown) << 0 << 4 << 1 << true;
    QTest::newRow("onto a read-only cell") << 2 << 2 << int(Qt::Key_Down) << 0 << 3 << 2 << false;
  }

  void movingKeysEndTheEditAndOpenTheNext() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, keyCode);
    QFETCH(int, modifiers);
    QFETCH(int, toRow);
    QFETCH(int, toColumn);
    QFETCH(bool, editing);
    grid->setFocusCell(row, column);
    log.clear();
    type(QStringLiteral("7"));
    key(Qt::Key(keyCode), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(grid->text(row, column), QStringLiteral("7"));
    QCOMPARE(grid->focusRow(), toRow);
    QCOMPARE(grid->focusColumn(), toColumn);
    QCOMPARE(grid->isEditing(), editing);
    QStringList expected{cell("before", row, column), cell("after", row, column) + "=7",
                         cell("focus", toRow, toColumn)};
    if (editing) {
      expected << cell("before", toRow, toColumn);
      QVERIFY(qobject_cast<QLineEdit*>(editor()));
      // The next editor starts from the cell's own text.
      QCOMPARE(qobject_cast<QLineEdit*>(editor())->text(), grid->text(toRow, toColumn));
    }
    QCOMPARE(log, expected);
  }

  void arrowAtTheHeaderEndsTheEditInPlace() {
    grid->setFocusCell(1, 2);
    log.clear();
    type(QStringLiteral("3"));
    key(Qt::Key_Up);
    QVERIFY(!grid->isEditing());
    QCOMPARE(grid->focusRow(), 1);
    QCOMPARE(log, QStringList({cell("before", 1, 2), cell("after", 1, 2) + "=3"}));
  }

  void clickElsewhereEndsTheEditBeforeTheFocusMoves() {
    grid->setFocusCell(1, 1);
    log.clear();
    type(QStringLiteral("12,5"));
    click(2, 3);
    QVERIFY(!grid->isEditing());
    QCOMPARE(grid->text(1, 1), QStringLiteral("12,5"));
    QCOMPARE(log, QStringList(
                      {cell("before", 1, 1), cell("after", 1, 1) + "=12,5", cell("focus", 2, 3)}));
  }

  void deleteEmptiesAnEditableCell_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("notified");
    QTest::newRow("editable") << 2 << 1 << QString() << true;
    QTest::newRow("read-only") << 3 << 2 << QStringLiteral("3.2") << false;
    // What an empty choice means is the view's to say.
    QTest::newRow("choice from a list") << 4 << 3 << QString() << true;
  }

  void deleteEmptiesAnEditableCell() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, notified);
    grid->setFocusCell(row, column);
    log.clear();
    key(Qt::Key_Delete);
    QVERIFY(!grid->isEditing());
    QCOMPARE(grid->text(row, column), text);
    const QStringList expected =
        notified ? QStringList{cell("before", row, column), cell("after", row, column) + "="}
                 : QStringList{};
    QCOMPARE(log, expected);
  }

  void doubleClickReportsAndEditsOnlyEditableCells() {
    click(2, 1, true);
    QVERIFY2(grid->isEditing(), qPrintable(log.join(", ")));
    QCOMPARE(log.mid(log.indexOf(cell("double", 2, 1))),
             QStringList({cell("double", 2, 1), cell("before", 2, 1)}));
    key(Qt::Key_Escape);
    log.clear();
    click(3, 2, true);
    QVERIFY(!grid->isEditing());
    QVERIFY2(log.contains(cell("double", 3, 2)), qPrintable(log.join(", ")));
    QVERIFY(!log.join(',').contains(QLatin1String("before")));
  }

  // With or without selection, a click on the focus cell opens its editor
  // once the time for a double-click has passed; a click that moves the focus does not.
  void secondClickOnTheFocusCellEdits_data() {
    QTest::addColumn<bool>("selection");
    QTest::newRow("selection on") << true;
    QTest::newRow("selection off") << false;
  }

  void secondClickOnTheFocusCellEdits() {
    QFETCH(bool, selection);
    grid->setSelectionEnabled(selection);
    grid->setFocusCell(1, 1);
    click(2, 1);
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QVERIFY(!grid->isEditing());
    QCOMPARE(grid->focusRow(), 2);
    log.clear();
    click(2, 1);
    QTRY_VERIFY(grid->isEditing());
    QCOMPARE(log, QStringList({cell("before", 2, 1)}));
    key(Qt::Key_Escape);

    // A double-click on the focus cell opens one editor, not a second one after it.
    log.clear();
    click(2, 1, true);
    QVERIFY(grid->isEditing());
    key(Qt::Key_Escape);
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QVERIFY(!grid->isEditing());
    QCOMPARE(log.count(cell("before", 2, 1)), 1);

    click(3, 2);
    click(3, 2);
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QVERIFY(!grid->isEditing());
  }

  // A jump with Ctrl moves the highlight along with the focus cell.
  void ctrlJumpsLeaveOnlyTheNewCellSelected_data() {
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("toRow");
    QTest::addColumn<int>("toColumn");
    QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << 1 << 1;
    QTest::newRow("Ctrl+End") << int(Qt::Key_End) << 4 << 3;
    QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << 3 << 2;
  }

  void ctrlJumpsLeaveOnlyTheNewCellSelected() {
    QFETCH(int, keyCode);
    QFETCH(int, toRow);
    QFETCH(int, toColumn);
    grid->setFocusCell(2, 2);
    key(Qt::Key(keyCode), Qt::ControlModifier);
    QCOMPARE(grid->focusRow(), toRow);
    QCOMPARE(grid->focusColumn(), toColumn);
    const QModelIndexList selected = grid->view()->selectionModel()->selectedIndexes();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.front(), grid->view()->currentIndex());
  }

  void dropDownCellEditsByChoosing() {
    grid->setFocusCell(4, 3);
    log.clear();
    QVERIFY(grid->editFocusCell());
    auto* combo = qobject_cast<QComboBox*>(editor());
    QVERIFY(combo);
    QVERIFY(!combo->isEditable());
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("Да"));
    combo->setCurrentIndex(1);
    key(Qt::Key_Return);
    QCOMPARE(grid->text(4, 3), QStringLiteral("Нет"));
    QCOMPARE(log, QStringList({cell("before", 4, 3), cell("after", 4, 3) + "=Нет"}));
  }

  void headerCellsAreNeitherEditableNorFocusable() {
    QCOMPARE(grid->text(0, 2), QStringLiteral("H2"));
    QCOMPARE(grid->text(3, 0), QStringLiteral("R3"));
    QVERIFY(!grid->isEditable(0, 2));
    QVERIFY(!grid->isEditable(3, 0));
    QVERIFY(grid->isEditable(3, 3));
    grid->setFocusCell(1, 1);
    grid->setFocusCell(0, 2);
    QCOMPARE(grid->focusRow(), 1);
    // The header sections stand where the grid says row 0 and column 0 are.
    QVERIFY(grid->cellRect(0, 1).bottom() < grid->cellRect(1, 1).top());
    QVERIFY(grid->cellRect(1, 0).right() < grid->cellRect(1, 1).left());
  }

  void setTextKeepsFontAndFlags() {
    QFont bold = grid->font(2, 2);
    bold.setWeight(QFont::ExtraBold);
    grid->setItem(2, 2, QStringLiteral("a"), Grid::WordBreak, bold);
    grid->setText(2, 2, QStringLiteral("b"));
    QCOMPARE(grid->text(2, 2), QStringLiteral("b"));
    QCOMPARE(grid->font(2, 2).weight(), QFont::ExtraBold);
    QCOMPARE(grid->textFormat(2, 2), int(Grid::WordBreak));
  }

  void autoSizeFitsEveryText() {
    const QString wide = QStringLiteral("Плотность истинная (г/см.куб.)");
    grid->setItem(2, 0, wide, Grid::SingleLine, grid->font(2, 0));
    const QString twoLines = QStringLiteral("short\nthe longer line");
    grid->setItem(1, 2, twoLines, Grid::WordBreak, grid->font(1, 2));
    grid->autoSize();
    const QFontMetrics headerMetrics(grid->font(2, 0));
    QVERIFY(grid->columnWidth(0) >= headerMetrics.horizontalAdvance(wide));
    const QFontMetrics metrics(grid->font(1, 2));
    QVERIFY(grid->columnWidth(2) >= metrics.horizontalAdvance(QStringLiteral("the longer line")));
    QVERIFY(grid->columnWidth(2) < metrics.horizontalAdvance(twoLines));
    QVERIFY(grid->rowHeight(1) >= 2 * metrics.lineSpacing());
    QVERIFY(grid->rowHeight(2) < 2 * metrics.lineSpacing());
    // What the grid reports is what it draws.
    QCOMPARE(grid->cellRect(1, 0).width(), grid->columnWidth(0));
    QCOMPARE(grid->cellRect(1, 2).width(), grid->columnWidth(2));
    // A width set afterwards holds until the next sizing.
    grid->setColumnWidth(1, 200);
    QCOMPARE(grid->columnWidth(1), 200);
  }

  // After sizing, a text that needs more room widens its column, whoever put
  // it there; a shorter one leaves the width as it is.
  void columnsGrowToTheirTexts() {
    grid->autoSize();
    const int opening = grid->columnWidth(2);
    grid->setText(3, 2, QStringLiteral("1234567890.00"));
    QVERIFY(gridfit::showsWholeText(grid, 3, 2));
    const int grown = grid->columnWidth(2);
    QVERIFY(grown > opening);
    grid->setText(3, 2, QStringLiteral("1"));
    QCOMPARE(grid->columnWidth(2), grown);

    grid->setFocusCell(1, 1);
    type(QStringLiteral("12345678901234567890"));
    key(Qt::Key_Return);
    QVERIFY(gridfit::showsWholeText(grid, 1, 1));

    grid->setText(2, 0, QStringLiteral("A row header much wider than the others"));
    QVERIFY(gridfit::showsWholeText(grid, 2, 0));
    grid->insertRow(QStringLiteral("An appended row with a header wider still"));
    QVERIFY(gridfit::showsWholeText(grid, 5, 0));
  }

  void rowsAppendAndDeleteMovesTheRestUp() {
    const int row = grid->insertRow(QStringLiteral("Песок"));
    QCOMPARE(row, 5);
    QCOMPARE(grid->rowCount(), 6);
    QCOMPARE(grid->text(5, 0), QStringLiteral("Песок"));
    QCOMPARE(grid->text(5, 1), QString());
    QVERIFY(grid->isEditable(5, 1));
    grid->setFocusCell(2, 1);
    log.clear();
    grid->deleteRow(2);
    QCOMPARE(grid->rowCount(), 5);
    QCOMPARE(grid->text(2, 0), QStringLiteral("R3"));
    QCOMPARE(grid->text(2, 2), QStringLiteral("3.2"));
    QCOMPARE(grid->text(4, 0), QStringLiteral("Песок"));
    // No focus cell is left, and the view hears nothing of the row going.
    QCOMPARE(grid->focusRow(), -1);
    QCOMPARE(log, QStringList());
  }

  void backgroundsAreDrawn() {
    const QColor pink(255, 225, 225);
    const QColor grey(192, 192, 192);
    grid->setText(1, 1, QString());
    grid->setBackground(1, 1, pink);
    grid->setText(2, 2, QString());
    grid->setBackground(2, 2, grey);
    grid->setCellState(2, 2, Grid::Fixed);
    // A read-only cell looks like a disabled field, unless it has a colour of its own.
    grid->setText(3, 2, QString());
    grid->setText(2, 3, QString());
    grid->setBackground(2, 3, pink);
    grid->setCellState(2, 3, Grid::ReadOnly);
    grid->setText(3, 3, QString());
    grid->setFocusCell(4, 1);
    grid->clearSelection();
    const QImage image = grid->grab().toImage();
    const QPalette palette = grid->view()->palette();
    QCOMPARE(QColor(image.pixel(grid->cellRect(1, 1).center())), pink);
    QCOMPARE(QColor(image.pixel(grid->cellRect(2, 2).center())), grey);
    QCOMPARE(QColor(image.pixel(grid->cellRect(3, 2).center())),
             palette.color(QPalette::Disabled, QPalette::Base));
    QCOMPARE(QColor(image.pixel(grid->cellRect(2, 3).center())), pink);
    QCOMPARE(QColor(image.pixel(grid->cellRect(3, 3).center())),
             palette.color(QPalette::Active, QPalette::Base));
    QCOMPARE(grid->background(1, 1), pink);
  }
};

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
