#include "ViewFixture.h"

#include "library/ChoiceDialog.h"
#include "documents/MaterialGrid.h"
#include "documents/NormGrid.h"
#include "shell/Commands.h"
#include "documents/ReceiptGrid.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>

using namespace shell;
using namespace views;

// A day's work as a user does it, from an empty program folder: two
// materials and a norm typed in, a receipt put together from the choosers
// and optimised; then the program is left and started again, and all of it
// is still there.
class TestEndToEnd : public QObject {
  Q_OBJECT

private:
  ProgramUnderTest program;
  QString nextPick;

  MainWindow* frame() const { return program.app->mainWindow(); }
  void command(CommandId id) const { frame()->action(id)->trigger(); }
  DocumentWindow* active() const { return frame()->activeDocumentWindow(); }
  std::string activeId() const { return active()->shownDocument()->id(); }

  // Renames the document by editing its label in the folder panel.
  static bool renameInPanel(FolderPanel* panel, DocumentKind kind, const std::string& id,
                            const QString& name) {
    LibraryTree* tree = panel->tree(kind);
    panel->showTree(tree);
    const QPersistentModelIndex item = tree->indexById(id);
    if (!item.isValid())
      return false;
    tree->edit(item);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!editor)
      return false;
    editor->selectAll();
    editor->insert(name);
    QTest::keyClick(editor, Qt::Key_Return);
    return waitFor([&] { return item.data().toString() == name; });
  }

  // Types one text into each of the cells, left to right along the row.
  static bool typeRow(Grid* grid, int row, int firstCol, const QStringList& texts) {
    for (int i = 0; i < texts.size(); ++i)
      if (!typeInto(grid, row, firstCol + i, texts.at(i)))
        return false;
    return true;
  }

  bool makeMaterial(const QString& name, const QString& retainedOnTop, const QString& price,
                    std::string& id) {
    command(IdNewMaterial);
    auto* view = qobject_cast<MaterialGrid*>(active()->gridView());
    if (!view)
      return false;
    id = activeId();
    // What stays on the 40 mm sieve; the rest is moved down sieve by sieve into the pan.
    return renameInPanel(frame()->folderPanel(), KindMaterial, id, name) &&
           typeRow(view->grid(), 1, 1,
                   QStringList{retainedOnTop} + QStringList(10, QStringLiteral("0"))) &&
           typeInto(view->grid(), 2, 1, price);
  }

private slots:
  void initTestCase() {
    program.isolate();
    // The chooser is the real dialog, shown in its own modal loop; the user
    // double-clicks the name in its list.
    Modal::answerEvery<ChoiceDialog>(
        [this](ChoiceDialog& dialog) {
      QVERIFY(QTest::qWaitForWindowExposed(&dialog));
      const QList<QListWidgetItem*> found = dialog.list()->findItems(nextPick, Qt::MatchExactly);
      QCOMPARE(found.size(), 1);
      const QPoint at = dialog.list()->visualItemRect(found.front()).center();
      QTest::mouseClick(dialog.list()->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(dialog.list()->viewport(), Qt::LeftButton, {}, at);
      QVERIFY(!dialog.isVisible());
        },
        Modal::Show::Visible);
  }

  void cleanupTestCase() { Modal::clearAnswers(); }

  void aDayOfWorkSurvivesTheRestart() {
    QVERIFY(program.start());
    std::string sand, stone;
    QVERIFY(
        makeMaterial(QStringLiteral("Песок"), QStringLiteral("60"), QStringLiteral("50"), sand));
    QVERIFY(makeMaterial(QStringLiteral("Щебень"), QStringLiteral("20"), QStringLiteral("100,0"),
                         stone));
    auto* stoneView = qobject_cast<MaterialGrid*>(active()->gridView());
    QCOMPARE(stoneView->grid()->text(1, 12), QStringLiteral("80.00"));

    newNormsOnDefaultSeries();
    command(IdNewNorm);
    auto* normView = qobject_cast<NormGrid*>(active()->gridView());
    QVERIFY(normView);
    const std::string gost = activeId();
    QVERIFY(renameInPanel(frame()->folderPanel(), KindNorm, gost, QStringLiteral("ГОСТ 9128")));
    // Bounds set on the finest sieve carry up to every coarser one.
    QVERIFY(typeInto(normView->grid(), 1, 11, QStringLiteral("70")));
    QVERIFY(typeInto(normView->grid(), 2, 11, QStringLiteral("50")));
    QVERIFY(typeInto(normView->grid(), 3, 1, QStringLiteral("2,5-5,0")));
    QCOMPARE(rowTexts(normView->grid(), 1, 1, 11), QStringList(11, QStringLiteral("70.00")));

    command(IdNewReceipt);
    auto* receiptView = qobject_cast<ReceiptGrid*>(active()->gridView());
    QVERIFY(receiptView);
    const std::string mix = activeId();
    Grid* g = receiptView->grid();
    nextPick = QStringLiteral("ГОСТ 9128");
    doubleClick(g, 1, 1);
    QCOMPARE(g->text(1, 1), QStringLiteral("ГОСТ 9128"));
    for (const char* name : {"Песок", "Щебень"}) {
      nextPick = QString::fromUtf8(name);
      command(IdAddMaterial);
    }
    QVERIFY(typeInto(g, 2, 1, QStringLiteral("5,5")));

    command(IdOptimize);
    QVERIFY(Modal::shownBoxes().isEmpty());
    // The cheaper sand as far as the corridor 52..68 % allows.
    QCOMPARE(rowTexts(g, 10, 0, 3), QStringList({"Песок", "70.00", "0.00", "100.00"}));
    QCOMPARE(rowTexts(g, 11, 0, 3), QStringList({"Щебень", "30.00", "0.00", "100.00"}));

    program.exit();
    QVERIFY(program.restart());
    QVERIFY(Modal::shownBoxes().isEmpty());

    QCOMPARE(itemTexts(frame()->folderPanel()->tree(KindMaterial)),
             QStringList({"Песок", "Щебень"}));
    QCOMPARE(itemTexts(frame()->folderPanel()->tree(KindNorm)), QStringList({"ГОСТ 9128"}));
    QCOMPARE(itemTexts(frame()->folderPanel()->tree(KindReceipt)),
             QStringList({"Безымянный рецепт"}));

    auto* sandView = openView<MaterialGrid>(*program.app, KindMaterial, sand);
    QVERIFY(sandView);
    QCOMPARE(rowTexts(sandView->grid(), 1, 1, 12),
             QStringList({"60.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00",
                          "0.00", "0.00", "40.00"}));
    QCOMPARE(sandView->grid()->text(2, 1), QStringLiteral("50.00"));
    stoneView = openView<MaterialGrid>(*program.app, KindMaterial, stone);
    QCOMPARE(stoneView->grid()->text(1, 12), QStringLiteral("80.00"));
    QCOMPARE(stoneView->grid()->text(2, 1), QStringLiteral("100.00"));

    normView = openView<NormGrid>(*program.app, KindNorm, gost);
    QVERIFY(normView);
    QCOMPARE(rowTexts(normView->grid(), 1, 1, 11), QStringList(11, QStringLiteral("70.00")));
    QCOMPARE(rowTexts(normView->grid(), 2, 1, 11), QStringList(11, QStringLiteral("50.00")));
    QCOMPARE(normView->grid()->text(3, 1), QStringLiteral("2,5-5,0"));

    receiptView = openView<ReceiptGrid>(*program.app, KindReceipt, mix);
    QVERIFY(receiptView);
    g = receiptView->grid();
    QCOMPARE(g->text(1, 1), QStringLiteral("ГОСТ 9128"));
    QCOMPARE(g->text(2, 1), QStringLiteral("5.50"));
    QCOMPARE(rowTexts(g, 10, 0, 1), QStringList({"Песок", "70.00"}));
    QCOMPARE(rowTexts(g, 11, 0, 1), QStringList({"Щебень", "30.00"}));
    program.exit();
  }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
