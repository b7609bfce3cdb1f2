#include "ViewFixture.h"

#include "batch/BatchDialog.h"
#include "documents/MaterialGrid.h"
#include "shell/Commands.h"
#include "documents/ReceiptGrid.h"
#include "library/FolderPanel.h"
#include "exchange/ImportPreviewDialog.h"
#include "Material.h"
#include "Norm.h"
#include "Receipt.h"
#include "library/RenameDialog.h"
#include "library/LibraryTree.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QUndoStack>

#include <bit>
#include <cstdint>

using namespace shell;
using namespace views;

// The program's one history: Undo takes back the step done last, whichever
// window, panel or dialog did it, and only what that step changed.
class TestHistory : public QObject {
  Q_OBJECT

private:
  ProgramUnderTest program;
  QTemporaryDir files;
  std::string gravel;
  std::string mix;

  MainWindow* frame() const { return program.app->mainWindow(); }
  QAction* action(CommandId id) const { return frame()->action(id); }
  MaterialStorage& materials() const { return *MaterialStorage::instance(); }
  Receipt& mixReceipt() const { return *ReceiptStorage::instance()->lookupTyped(mix); }
  QString undoText() const { return action(IdUndo)->text(); }

  static void pressUndo(QWidget* where) { QTest::keyClick(where, Qt::Key_Z, Qt::ControlModifier); }
  static void pressRedo(QWidget* where) {
    QTest::keyClick(where, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  }
  // The shares and the price of the mix, bit for bit.
  std::vector<std::uint64_t> mixBits() const {
    std::vector<std::uint64_t> bits;
    const Receipt& r = mixReceipt();
    for (int k = 0; k < r.entryCount(); ++k)
      bits.push_back(std::bit_cast<std::uint64_t>(r.shareAt(k)));
    bits.push_back(std::bit_cast<std::uint64_t>(r.mixPrice()));
    return bits;
  }
  std::string material(const char* name, Grading passing, double price) const {
    const std::string id = make(materials(), name);
    Material& m = *materials().lookupTyped(id);
    for (int s = 0; s < SieveCount; ++s)
      m.setPassing(s, passing[static_cast<std::size_t>(s)]);
    m.setPrice(price);
    return id;
  }
  // A dense mix of gravel, screenings and powder under its norm, in equal
  // shares that an optimisation changes.
  void makeMix() {
    gravel = material("Щебень", {1, 1.5, 2, 2.5, 3, 4, 9, 48, 76, 96, 100}, 1450);
    const std::string screenings =
        material("Отсев", {8, 12, 20, 32, 45, 62, 90, 100, 100, 100, 100}, 650);
    const std::string powder =
        material("Порошок", {75, 85, 95, 100, 100, 100, 100, 100, 100, 100, 100}, 2200);
    NormStorage& norms = *NormStorage::instance();
    Norm& norm = *norms.lookupTyped(make(norms, "ГОСТ"));
    const Grading lower = {4, 6, 10, 14, 20, 28, 40, 62, 75, 90, 100};
    const Grading upper = {10, 12, 16, 20, 28, 38, 50, 100, 100, 100, 100};
    for (int s = 0; s < SieveCount; ++s) {
      norm.setUpper(s, upper[static_cast<std::size_t>(s)]);
      norm.setLower(s, lower[static_cast<std::size_t>(s)]);
    }
    mix = make(*ReceiptStorage::instance(), "Смесь");
    Receipt& r = mixReceipt();
    r.setNorm(norm.id());
    r.setBitumen(5);
    for (const std::string& id : {gravel, screenings, powder}) {
      r.addMaterial(id);
      r.setShare(r.entryCount() - 1, 100.0 / 3);
    }
  }
  // Runs the batch dialog the command opens with the price typed (none for a
  // re-optimisation) and applies it to every receipt.
  static void applyBatch(const QString& price) {
    Modal::answerNext<BatchDialog>([price](BatchDialog& dialog) {
      if (!price.isEmpty()) {
        dialog.priceEdit()->setText(price);
        dialog.calculateButton()->click();
      }
      QVERIFY(waitFor([&] { return dialog.hasResults(); }));
      dialog.applyAllButton()->click();
    });
  }
  void selectInTree(DocumentKind kind, const std::string& id) {
    shell::selectInTree(frame(), kind, id);
  }

private slots:
  void initTestCase() { program.isolate(); }
  void init() {
    QVERIFY(program.start());
    makeMix();
  }
  void cleanup() {
    Modal::clearAnswers();
    program.exit();
  }

  // A re-costing after a bitumen typed in the receipt's window is the step
  // Ctrl+Z takes back there first: the shares return, the typed bitumen stays.
  // Then the bitumen goes back alone, and Redo brings both again.
  void reCostingAfterAnEditIsUndoneFirstAndAlone() {
    auto* view = openView<ReceiptGrid>(*program.app, KindReceipt, mix);
    QVERIFY(view);
    const std::vector<std::uint64_t> before = mixBits();
    QVERIFY(typeInto(view->grid(), ReceiptGrid::BitumenRow, 1, QStringLiteral("6,5")));
    const std::vector<std::uint64_t> typed = mixBits();
    applyBatch(QString());
    action(IdReoptimize)->trigger();
    QCOMPARE(Modal::pendingAnswers(), 0);
    const std::vector<std::uint64_t> optimised = mixBits();
    QVERIFY(optimised != typed);
    frame()->activateDocumentWindow(view->ownerWindow());

    QCOMPARE(undoText(), QStringLiteral("О&тменить: переоптимизация — Смесь"));
    pressUndo(view->grid()->view());
    QCOMPARE(mixReceipt().bitumen(), 6.5);
    QCOMPARE(mixBits(), typed);
    QCOMPARE(undoText(), QStringLiteral("О&тменить: битум (свыше 100%) — Смесь"));
    pressUndo(view->grid()->view());
    QCOMPARE(mixReceipt().bitumen(), 5.0);
    QCOMPARE(mixBits(), before);
    QCOMPARE(view->grid()->text(ReceiptGrid::BitumenRow, 1), QStringLiteral("5.00"));

    pressRedo(view->grid()->view());
    pressRedo(view->grid()->view());
    QCOMPARE(mixReceipt().bitumen(), 6.5);
    QCOMPARE(mixBits(), optimised);
  }

  // A price typed in the material's window, then a what-if applied at another
  // price: Ctrl+Z in the window takes back the what-if first (the typed price
  // and the receipts' shares before it), then the typed price.
  void whatIfIsUndoneBeforeTheEditBeforeIt() {
    auto* view = openView<MaterialGrid>(*program.app, KindMaterial, gravel);
    QVERIFY(view);
    const std::vector<std::uint64_t> before = mixBits();
    QVERIFY(typeInto(view->grid(), MaterialGrid::PriceRow, 1, QStringLiteral("1500")));
    const std::vector<std::uint64_t> typed = mixBits();
    applyBatch(QStringLiteral("900"));
    action(IdWhatIf)->trigger();
    QCOMPARE(Modal::pendingAnswers(), 0);
    const Material& m = *materials().lookupTyped(gravel);
    QCOMPARE(m.pricePerTonne(), 900.0);
    QVERIFY(mixBits() != typed);
    frame()->activateDocumentWindow(view->ownerWindow());

    QCOMPARE(undoText(), QStringLiteral("О&тменить: что если — Щебень"));
    pressUndo(view->grid()->view());
    QCOMPARE(m.pricePerTonne(), 1500.0);
    QCOMPARE(mixBits(), typed);
    QCOMPARE(view->grid()->text(MaterialGrid::PriceRow, 1), QStringLiteral("1500.00"));
    QCOMPARE(undoText(), QStringLiteral("О&тменить: цена — Щебень"));
    pressUndo(view->grid()->view());
    QCOMPARE(m.pricePerTonne(), 1450.0);
    QCOMPARE(mixBits(), before);
  }

  // Right after an import, with a receipt's window active, its Edit menu
  // offers the import, not the receipt's older edit; Ctrl+Z there takes the
  // import back.
  void importIsOfferedInAReceiptWindow() {
    auto* view = openView<ReceiptGrid>(*program.app, KindReceipt, mix);
    QVERIFY(view);
    QVERIFY(typeInto(view->grid(), ReceiptGrid::BitumenRow, 1, QStringLiteral("6")));
    const QString path = files.filePath(QStringLiteral("новые.csv"));
    QFile table(path);
    QVERIFY(table.open(QIODevice::WriteOnly));
    table.write(QByteArray::fromStdString(cp1251(
        "Материал;Проход 0,071 мм;0,14;40;Цена, руб./т\r\nПесок речной;4,2;12;100;430,5\r\n")));
    table.close();
    Modal::answerNext<QFileDialog>([path](QFileDialog& dialog) {
      dialog.selectFile(path);
      static_cast<QDialog&>(dialog).done(QDialog::Accepted);
    });
    Modal::answerNext<ImportPreviewDialog>([](ImportPreviewDialog& preview) { preview.accept(); });
    frame()->runCommand(IdImportMaterials);
    QCOMPARE(materials().count(), 4);
    frame()->activateDocumentWindow(view->ownerWindow());

    QVERIFY(frame()->editMenu()->actions().contains(action(IdUndo)));
    QCOMPARE(undoText(), QStringLiteral("О&тменить: импорт «новые.csv»"));
    pressUndo(view->grid()->view());
    QCOMPARE(materials().count(), 3);
    QCOMPARE(mixReceipt().bitumen(), 6.0);
    QCOMPARE(undoText(), QStringLiteral("О&тменить: битум (свыше 100%) — Смесь"));
  }

  // A rename undone in the folder panel leaves the material window's two
  // edits, older, next in line: Undo stays on and offers them newest first.
  void panelUndoLeavesOlderWindowStepsInTimeOrder() {
    auto* view = openView<MaterialGrid>(*program.app, KindMaterial, gravel);
    QVERIFY(view);
    QVERIFY(typeInto(view->grid(), MaterialGrid::PriceRow, 1, QStringLiteral("1500")));
    QVERIFY(typeInto(view->grid(), MaterialGrid::TrueDensityRow, 1, QStringLiteral("2,7")));
    Modal::answerNext<RenameDialog>([](RenameDialog& dialog) {
      dialog.newNameField()->setText(QStringLiteral("Смесь Б"));
      dialog.okButton()->click();
    });
    selectInTree(KindReceipt, mix);
    action(IdRenameDocument)->trigger();
    QWidget* tree = frame()->folderPanel()->tree(KindReceipt);
    tree->setFocus();

    QCOMPARE(undoText(), QStringLiteral("О&тменить: переименование — Смесь"));
    pressUndo(tree);
    QCOMPARE(mixReceipt().name(), cp1251("Смесь"));
    QVERIFY(action(IdUndo)->isEnabled());
    QCOMPARE(undoText(), QStringLiteral("О&тменить: плотность истинная — Щебень"));
    pressUndo(tree);
    QCOMPARE(undoText(), QStringLiteral("О&тменить: цена — Щебень"));
    pressUndo(tree);
    const Material& m = *materials().lookupTyped(gravel);
    QCOMPARE(m.pricePerTonne(), 1450.0);
    QVERIFY(!action(IdUndo)->isEnabled());
  }

  // An entry removed in a window that is then closed, its material deleted
  // from the panel: Undo brings the material back first, then the entry with
  // it, so the receipt never names what is not in the library.
  void stepsOutliveTheirWindowAndADeleteIsUndoneFirst() {
    auto* view = openView<ReceiptGrid>(*program.app, KindReceipt, mix);
    QVERIFY(view);
    view->grid()->setFocusCell(ReceiptGrid::FirstEntryRow, 1);
    action(IdRemoveMaterial)->trigger();
    QCOMPARE(mixReceipt().entryCount(), 2);
    view->ownerWindow()->close();
    QVERIFY(waitFor([&] { return !frame()->activeDocumentWindow(); }));
    Modal::answerNextBox(QMessageBox::Yes);
    selectInTree(KindMaterial, gravel);
    action(IdDeleteDocument)->trigger();
    QVERIFY(!materials().lookup(gravel));

    action(IdUndo)->trigger();
    QVERIFY(materials().lookup(gravel));
    QCOMPARE(undoText(), QStringLiteral("О&тменить: удаление из рецепта «Щебень» — Смесь"));
    action(IdUndo)->trigger();
    QCOMPARE(mixReceipt().entryCount(), 3);
    QCOMPARE(mixReceipt().materialAt(0)->id(), gravel);
    QCOMPARE(materials().lookup(gravel)->useCount(), 1);
    QVERIFY(!action(IdUndo)->isEnabled());
  }

  // A receipt edited, then deleted with its window open: Undo brings the
  // receipt back with its id, then its edit is taken back in the document
  // that came back, not the one that went.
  void editOfADeletedReceiptIsUndoneInTheOneThatCameBack() {
    auto* view = openView<ReceiptGrid>(*program.app, KindReceipt, mix);
    QVERIFY(view);
    QVERIFY(typeInto(view->grid(), ReceiptGrid::BitumenRow, 1, QStringLiteral("6,5")));
    Modal::answerNextBox(QMessageBox::Yes);
    selectInTree(KindReceipt, mix);
    action(IdDeleteDocument)->trigger();
    QVERIFY(!ReceiptStorage::instance()->lookup(mix));
    QVERIFY(!frame()->activeDocumentWindow());

    action(IdUndo)->trigger();
    QCOMPARE(mixReceipt().bitumen(), 6.5);
    QCOMPARE(undoText(), QStringLiteral("О&тменить: битум (свыше 100%) — Смесь"));
    action(IdUndo)->trigger();
    QCOMPARE(mixReceipt().bitumen(), 5.0);
    action(IdRedo)->trigger();
    action(IdRedo)->trigger();
    QVERIFY(!ReceiptStorage::instance()->lookup(mix));
  }
};

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
