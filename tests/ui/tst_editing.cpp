#include "ViewFixture.h"

#include "library/ChoiceDialog.h"
#include "documents/MaterialGrid.h"
#include "documents/NormGrid.h"
#include "shell/Commands.h"
#include "documents/ReceiptGrid.h"
#include "library/FolderPanel.h"
#include "Material.h"
#include "Norm.h"
#include "Receipt.h"
#include "library/RenameDialog.h"
#include "library/LibraryTree.h"

#include <QAction>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <QUndoStack>

#include <cstring>

using namespace shell;
using namespace views;

// Undo and Redo, copy and paste with spreadsheets, the panel's filter and the
// first column's width, each driven through the window as a user drives it.
class TestEditing : public QObject {
  Q_OBJECT

private:
  ProgramUnderTest program;

  MainWindow* frame() const { return program.app->mainWindow(); }
  QAction* action(CommandId id) const { return frame()->action(id); }
  MaterialStorage& materials() const { return *MaterialStorage::instance(); }
  NormStorage& norms() const { return *NormStorage::instance(); }
  ReceiptStorage& receipts() const { return *ReceiptStorage::instance(); }

  std::string material(const char* name, double passing, double price) const {
    return uniformMaterial(name, passing, price);
  }
  std::string norm(const char* name, double lower, double upper) const {
    return flatNorm(name, lower, upper);
  }
  // Puts text on the clipboard as Calc does and presses Ctrl+V on the grid.
  static void pasteInto(Grid* grid, int row, int col, const QString& text) {
    grid->setFocus();
    grid->setFocusCell(row, col);
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(grid->view(), Qt::Key_V, Qt::ControlModifier);
  }
  static bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
  static bool sameBits(const Grading& a, const Grading& b) {
    return std::memcmp(a.data(), b.data(), sizeof(double) * a.size()) == 0;
  }
  void selectInTree(DocumentKind kind, const std::string& id) {
    shell::selectInTree(frame(), kind, id);
  }

private slots:
  void initTestCase() { program.isolate(); }
  void init() { QVERIFY(program.start()); }
  void cleanup() { program.exit(); }

  // A residue typed drags the passing of other sieves; undone, every sieve
  // is back bit for bit and the cells show it, redone it is the typed curve
  // again. The menu names the step, and a material's edit menu holds Undo and
  // Redo alone.
  void materialEditUndoneAndRedone() {
    const std::string id = make(materials(), "Песок природный");
    Material& m = *materials().lookupTyped(id);
    const double fine[SieveCount] = {3.3,  7.1,  12.9, 20.2,  31.7, 44.4,
                                     58.8, 71.3, 83.6, 92.05, 97.5};
    for (int s = 0; s < SieveCount; ++s)
      m.setPassing(s, fine[s]);
    const Grading before = m.passing();
    auto* view = openView<MaterialGrid>(*program.app, KindMaterial, id);
    QVERIFY(view);
    const QStringList cellsBefore = rowTexts(view->grid(), MaterialGrid::ResidueRow, 1, 12);
    QVERIFY(typeInto(view->grid(), MaterialGrid::ResidueRow, 3, QStringLiteral("95")));
    const Grading typed = m.passing();
    QVERIFY(!sameBits(typed, before));
    QCOMPARE(action(IdUndo)->text(),
             QStringLiteral("О&тменить: рассев на сите %1 — Песок природный")
                 .arg(view->grid()->text(MaterialGrid::SieveRow, 3)));
    // Undo and Redo head the material window's Edit menu.
    QCOMPARE(frame()->editMenu()->actions().mid(0, 2),
             QList<QAction*>({action(IdUndo), action(IdRedo)}));

    QTest::keyClick(view->grid()->view(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(sameBits(m.passing(), before));
    QCOMPARE(rowTexts(view->grid(), MaterialGrid::ResidueRow, 1, 12), cellsBefore);
    QVERIFY(!action(IdUndo)->isEnabled());
    QCOMPARE(action(IdUndo)->text(), QStringLiteral("О&тменить"));

    QTest::keyClick(view->grid()->view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(sameBits(m.passing(), typed));
  }

  // Bounds that push the other curve: every bound of both comes back.
  void normBoundsComeBackWhole() {
    const std::string id = norm("ГОСТ", 20.125, 70.375);
    Norm& n = *norms().lookupTyped(id);
    n.setUpper(4, 55.5);
    n.setLower(7, 33.25);
    const Grading upper = n.upper();
    const Grading lower = n.lower();
    auto* view = openView<NormGrid>(*program.app, KindNorm, id);
    QVERIFY(view);
    // The MIN above every MAX drags the MAX row up; the MAX below it drags MIN down.
    QVERIFY(typeInto(view->grid(), NormGrid::LowerRow, 2, QStringLiteral("90")));
    QVERIFY(typeInto(view->grid(), NormGrid::UpperRow, 9, QStringLiteral("5,5")));
    QVERIFY(
        typeInto(view->grid(), NormGrid::FirstRequirementRow, 1, QStringLiteral("не более 5")));
    action(IdUndo)->trigger();
    QCOMPARE(view->grid()->text(NormGrid::FirstRequirementRow, 1), QString());
    action(IdUndo)->trigger();
    action(IdUndo)->trigger();
    QVERIFY(sameBits(n.upper(), upper));
    QVERIFY(sameBits(n.lower(), lower));
    QCOMPARE(view->grid()->text(NormGrid::UpperRow, 9), QStringLiteral("55.50"));
  }

  // The optimisation's write-back is one step: undone, every share and the
  // price are back bit for bit, and so is the choice of the norm.
  void optimisationUndoneAsOneStep() {
    const std::string id = make(receipts(), "Смесь");
    Receipt& r = receipt(id);
    r.addMaterial(material("Песок", 40, 50));
    r.addMaterial(material("Щебень", 80, 100));
    r.addMaterial(material("Отсев", 60, 75));
    r.setShare(0, 25.125);
    r.setShare(1, 45.0625);
    r.setShare(2, 29.8125);
    const std::string gost = norm("ГОСТ", 50, 70);
    auto* view = openView<ReceiptGrid>(*program.app, KindReceipt, id);
    QVERIFY(view);
    const std::vector<MaterialEntry> entries = r.entries();
    const double price = r.mixPrice();
    Modal::answerNext<ChoiceDialog>([](ChoiceDialog& dialog) {
      dialog.list()->item(0)->setSelected(true);
      dialog.okButton()->click();
    });
    doubleClick(view->grid(), ReceiptGrid::NormRow, 1);
    QCOMPARE(action(IdUndo)->text(), QStringLiteral("О&тменить: ГОСТ «ГОСТ» — Смесь"));

    action(IdOptimize)->trigger();
    QVERIFY(!sameBits(r.shareAt(0), entries[0].share));
    QCOMPARE(action(IdUndo)->text(), QStringLiteral("О&тменить: оптимизация состава — Смесь"));
    action(IdUndo)->trigger();
    for (int i = 0; i < 3; ++i)
      QVERIFY2(sameBits(r.shareAt(i), entries[static_cast<size_t>(i)].share),
               qPrintable(QString::number(i)));
    QVERIFY(sameBits(r.mixPrice(), price));
    QCOMPARE(view->grid()->text(ReceiptGrid::FirstEntryRow, 1), QStringLiteral("25.12"));

    action(IdUndo)->trigger();
    QVERIFY(!r.norm());
    QCOMPARE(view->grid()->text(ReceiptGrid::NormRow, 1), QString());
    QVERIFY(sameBits(r.envelopeUpper(), Receipt().envelopeUpper()));
  }

  // A removed entry from the middle comes back in its place with its limits.
  void removedEntryComesBackInPlace() {
    const std::string id = make(receipts(), "Смесь");
    Receipt& r = receipt(id);
    for (const char* name : {"Первый", "Второй", "Третий"})
      r.addMaterial(material(name, 50, 10));
    r.setMaxShare(1, 0.3);
    r.setShare(1, 12.5);
    const std::vector<MaterialEntry> entries = r.entries();
    auto* view = openView<ReceiptGrid>(*program.app, KindReceipt, id);
    QVERIFY(view);
    view->grid()->setFocusCell(ReceiptGrid::FirstEntryRow + 1, 1);
    action(IdRemoveMaterial)->trigger();
    QCOMPARE(r.entryCount(), 2);
    QCOMPARE(action(IdUndo)->text(),
             QStringLiteral("О&тменить: удаление из рецепта «Второй» — Смесь"));
    action(IdUndo)->trigger();
    QCOMPARE(r.entryCount(), 3);
    for (int i = 0; i < 3; ++i) {
      const MaterialEntry& e = entries[static_cast<size_t>(i)];
      QCOMPARE(r.materialAt(i).get(), e.material.get());
      QVERIFY(sameBits(r.shareAt(i), e.share) && sameBits(r.minShareAt(i), e.minShare) &&
              sameBits(r.maxShareAt(i), e.maxShare));
    }
    QCOMPARE(rowTexts(view->grid(), ReceiptGrid::FirstEntryRow + 1, 0, 3),
             QStringList({"Второй", "12.50", "-0.70", "0.30"}));
  }

  // A receipt deleted from the panel comes back with its id and content: the
  // next save writes the library's bytes as they were. Its rename is undone too.
  void deleteAndRenameUndoneFromThePanel() {
    const std::string sand = material("Песок", 40, 50);
    const std::string id = make(receipts(), "Смесь");
    receipt(id).addMaterial(sand);
    receipt(id).setShare(0, 33.3333);
    receipt(id).setBitumen(5.25);
    program.exit();
    QVERIFY(program.restart());
    const QByteArray saved = fileBytes(program.path(ReceiptStorage::FileName));
    QVERIFY(!saved.isEmpty());

    Modal::answerNext<RenameDialog>([](RenameDialog& dialog) {
      dialog.newNameField()->setText(QStringLiteral("Смесь Б"));
      dialog.okButton()->click();
    });
    selectInTree(KindReceipt, id);
    action(IdRenameDocument)->trigger();
    QCOMPARE(receipts().lookup(id)->name(), cp1251("Смесь Б"));
    Modal::answerNextBox(QMessageBox::Yes);
    selectInTree(KindReceipt, id);
    action(IdDeleteDocument)->trigger();
    QVERIFY(!receipts().lookup(id));
    QCOMPARE(materials().lookup(sand)->useCount(), 0);
    QCOMPARE(action(IdUndo)->text(), QStringLiteral("О&тменить: удаление — Смесь Б"));
    action(IdUndo)->trigger();
    action(IdUndo)->trigger();
    QCOMPARE(itemTexts(frame()->folderPanel()->tree(KindReceipt)), QStringList({"Смесь"}));
    QCOMPARE(materials().lookup(sand)->useCount(), 1);
    program.exit();
    QCOMPARE(fileBytes(program.path(ReceiptStorage::FileName)), saved);
  }

  void pasteFromASpreadsheet_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lastCol");
    QTest::addColumn<QStringList>("cells");
    const QStringList residues = {"0.00", "1.50", "2.00", "3.25", "4.00", "5.00",
                                  "6.00", "7.00", "8.00", "9.00", "10.00"};
    QTest::newRow("sieve analysis down a column into the grading row")
        << int(KindMaterial) << int(MaterialGrid::ResidueRow)
        << "0\n1,5\n2\n3,25\n4\n5\n6\n7\n8\n9\n10\n"
        << 11 << residues;
    QTest::newRow("the same across a row, points")
        << int(KindMaterial) << int(MaterialGrid::ResidueRow)
        << "0\t1.5\t2\t3.25\t4\t5\t6\t7\t8\t9\t10\n"
        << 11 << residues;
    QTest::newRow("norm bounds, semicolons")
        << int(KindNorm) << int(NormGrid::UpperRow) << "100;95,5;90\n90;85;80\n"
        << 3 << QStringList({"100.00", "95.50", "90.00"});
  }
  // Text as Calc puts it on the clipboard lands in the cells as typed values
  // would, as one step.
  void pasteFromASpreadsheet() {
    QFETCH(int, kind);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(int, lastCol);
    QFETCH(QStringList, cells);
    const std::string id = make(*program.app->storage(DocumentKind(kind)), "Документ");
    program.app->openDocument(DocumentKind(kind), id);
    DocumentWindow* child = frame()->activeDocumentWindow();
    QVERIFY(child);
    Grid* grid = child->gridView()->grid();
    pasteInto(grid, row, 1, text);
    QCOMPARE(rowTexts(grid, row, 1, lastCol), cells);
    QCOMPARE(program.app->history()->count(), 1);
    QCOMPARE(action(IdUndo)->text(), QStringLiteral("О&тменить: вставка — Документ"));
    if (kind == KindNorm)
      QCOMPARE(grid->text(NormGrid::LowerRow, 3), QStringLiteral("80.00"));
  }

  // Shares into a receipt with a decimal comma; one value no number refuses
  // the whole paste with one message naming it.
  void pasteOfSharesAndItsRefusal() {
    const std::string id = make(receipts(), "Смесь");
    for (const char* name : {"Первый", "Второй", "Третий"})
      receipt(id).addMaterial(material(name, 50, 10));
    auto* view = openView<ReceiptGrid>(*program.app, KindReceipt, id);
    QVERIFY(view);
    Grid* grid = view->grid();
    Modal::clearShown();
    pasteInto(grid, ReceiptGrid::FirstEntryRow, 1, QStringLiteral("30\n4O,5\n29,5\n"));
    QCOMPARE(Modal::shownBoxes().size(), 1);
    QCOMPARE(Modal::shownBoxes().front().text,
             QStringLiteral("«4O,5» — не число: ничего не вставлено."));
    QCOMPARE(receipt(id).shareAt(0), 0.0);
    QVERIFY(!program.app->history()->canUndo());

    pasteInto(grid, ReceiptGrid::FirstEntryRow, 1, QStringLiteral("30\r\n40,5\r\n29,5\r\n"));
    QCOMPARE(receipt(id).shareAt(1), 40.5);
    QCOMPARE(receipt(id).shareAt(2), 29.5);
    action(IdUndo)->trigger();
    QCOMPARE(receipt(id).shareAt(1), 0.0);
  }

  void aPastePastTheGridsEdgeIsRefused_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString tail = QStringLiteral(": ничего не вставлено.");
    QTest::newRow("seven shares into three entries")
        << int(KindReceipt) << int(ReceiptGrid::FirstEntryRow) << 1 << "10\n20\n30\n5\n5\n15\n15\n"
        << "Строк во вставке: 7, от выбранной ячейки до конца таблицы помещается 3" + tail;
    QTest::newRow("share limits past the last column")
        << int(KindReceipt) << int(ReceiptGrid::FirstEntryRow) + 1
        << int(ReceiptGrid::MaxShareColumn) << "40\t60\n"
        << "Столбцов во вставке: 2, от выбранной ячейки до конца таблицы помещается 1" + tail;
    QTest::newRow("a sieve analysis down a column, one value too many")
        << int(KindMaterial) << int(MaterialGrid::ResidueRow) << 2
        << "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n"
        << "Строк во вставке: 12, от выбранной ячейки до конца таблицы помещается 11" + tail;
    QTest::newRow("norm bounds past the finest sieve")
        << int(KindNorm) << int(NormGrid::UpperRow) << 10 << "10\t8\t6\n6\t4\t2\n"
        << "Столбцов во вставке: 3, от выбранной ячейки до конца таблицы помещается 2" + tail;
    QTest::newRow("norm texts past the last requirement")
        << int(KindNorm) << NormGrid::RowCount - 1 << 1 << "не более 5\tесть\nне менее 2\tнет\n"
        << "Строк во вставке: 2, от выбранной ячейки до конца таблицы помещается 1" + tail;
  }
  // A value that would land past the last row or column refuses the whole
  // paste with one message saying how much came and how much fits.
  void aPastePastTheGridsEdgeIsRefused() {
    QFETCH(int, kind);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QString, text);
    QFETCH(QString, message);
    const std::string id = make(*program.app->storage(DocumentKind(kind)), "Документ");
    if (kind == KindReceipt)
      for (const char* name : {"Первый", "Второй", "Третий"})
        receipt(id).addMaterial(material(name, 50, 10));
    program.app->openDocument(DocumentKind(kind), id);
    DocumentWindow* child = frame()->activeDocumentWindow();
    QVERIFY(child);
    Grid* grid = child->gridView()->grid();
    const auto everyCell = [grid] {
      QStringList cells;
      for (int r = 0; r < grid->rowCount(); ++r)
        cells << rowTexts(grid, r, 0, grid->columnCount() - 1);
      return cells;
    };
    const QStringList before = everyCell();
    Modal::clearShown();
    pasteInto(grid, row, col, text);
    QCOMPARE(Modal::shownBoxes().size(), 1);
    QCOMPARE(Modal::shownBoxes().front().text, message);
    QCOMPARE(everyCell(), before);
    QVERIFY(!program.app->history()->canUndo());
  }

  // Empty cells at a block's end lose nothing, so they need no room.
  void emptyCellsPastTheEdgeArePasted() {
    const std::string id = make(receipts(), "Смесь");
    for (const char* name : {"Первый", "Второй", "Третий"})
      receipt(id).addMaterial(material(name, 50, 10));
    auto* view = openView<ReceiptGrid>(*program.app, KindReceipt, id);
    QVERIFY(view);
    Modal::clearShown();
    pasteInto(view->grid(), ReceiptGrid::FirstEntryRow, 1, QStringLiteral("30\n40\n30\n\n\t\n"));
    QVERIFY(Modal::shownBoxes().isEmpty());
    QCOMPARE(receipt(id).shareAt(2), 30.0);
  }

  // Ctrl+C gives the selected cells as tab-separated text with decimal points.
  void copyGivesSpreadsheetText() {
    const std::string id = norm("ГОСТ", 20.5, 70);
    auto* view = openView<NormGrid>(*program.app, KindNorm, id);
    QVERIFY(view);
    QAbstractItemView* table = view->grid()->view();
    view->grid()->setFocusCell(NormGrid::UpperRow, 1);
    table->selectionModel()->select(
        QItemSelection(table->model()->index(0, 0), table->model()->index(1, 1)),
        QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("70.00\t70.00\n20.50\t20.50\n"));
  }

  // Typing narrows a tree to the names holding the text in any case, Escape
  // shows all again, Ctrl+F reaches the field; the selection and opening work
  // in the narrowed tree.
  void filterNarrowsTheTree() {
    for (const char* name : {"Щебень гранитный", "Песок речной", "ЩЕБЕНЬ известняковый"})
      make(materials(), name);
    FolderPanel* panel = frame()->folderPanel();
    LibraryTree* tree = panel->tree(KindMaterial);
    panel->showTree(tree);
    QTest::keyClick(frame(), Qt::Key_F, Qt::ControlModifier);
    QLineEdit* field = panel->filter(KindMaterial);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
    for (const QChar c : QStringLiteral("щеб"))
      QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QStringList shown;
    for (int i = 0; i < tree->shownCount(); ++i)
      shown << tree->model()->index(i, 0).data().toString();
    QCOMPARE(shown, QStringList({"Щебень гранитный", "ЩЕБЕНЬ известняковый"}));
    QTest::keyClick(field, Qt::Key_Down);
    QCOMPARE(program.app->selectedKind(), KindMaterial);
    QCOMPARE(toQt(materials().lookup(program.app->selectedId())->name()),
             QStringLiteral("Щебень гранитный"));
    QTest::keyClick(tree, Qt::Key_Down);
    QTest::keyClick(tree, Qt::Key_Return);
    QVERIFY(frame()->activeDocumentWindow());
    QCOMPARE(frame()->activeDocumentWindow()->caption(), QStringLiteral("ЩЕБЕНЬ известняковый"));
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(field->text(), QString());
    QCOMPARE(tree->shownCount(), static_cast<int>(materials().count()));
  }

  // The first column is widened by dragging its right edge, as the others are.
  void firstColumnWidensWithTheMouse() {
    auto* view = openView<MaterialGrid>(*program.app, KindMaterial, make(materials(), "Песок"));
    QVERIFY(view);
    auto* table = static_cast<QTableWidget*>(view->grid()->view());
    QWidget* edge = table->verticalHeader()->viewport();
    const int before = view->grid()->columnWidth(0);
    const QPoint grip(edge->width() - 2, 5);
    QTest::mousePress(edge, Qt::LeftButton, {}, grip);
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(60, 0)),
                     edge->mapToGlobal(QPointF(grip + QPoint(60, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(edge, &move);
    QTest::mouseRelease(edge, Qt::LeftButton, {}, grip + QPoint(60, 0));
    QCOMPARE(view->grid()->columnWidth(0), before + 58);
    QCOMPARE(table->verticalHeader()->width(), before + 58);
  }

private:
  Receipt& receipt(const std::string& id) const { return *receipts().lookupTyped(id); }
};

QTEST_MAIN(TestEditing)
#include "tst_editing.moc"
