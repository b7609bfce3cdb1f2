#include "ShellFixture.h"

#include "documents/DocumentWindow.h"
#include "library/RenameDialog.h"

#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QFileDialog>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

using namespace shell;

// The folder panel and the document commands, driven through the trees and
// the commands as a user drives them.
class TestFolderPanel : public QObject {
  Q_OBJECT

private:
  QTemporaryDir settingsDir;
  std::unique_ptr<QTemporaryDir> folder;
  std::unique_ptr<KorvellApp> app;
  std::string gravel, sand, norm, otherNorm, receipt;

  MainWindow* frame() const { return app->mainWindow(); }
  LibraryTree* tree(DocumentKind kind) const { return frame()->folderPanel()->tree(kind); }
  // The row shown for a document, as a handle that follows it when it moves.
  QPersistentModelIndex item(DocumentKind kind, const std::string& id) const {
    return tree(kind)->indexById(id);
  }
  // A click on the item of a document, on its tab: the way a user selects it.
  void click(DocumentKind kind, const std::string& id) {
    // A dialog that just closed may have taken the activation with it.
    frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame()));
    frame()->folderPanel()->showTree(tree(kind));
    QPersistentModelIndex it = item(kind, id);
    QVERIFY(it.isValid());
    tree(kind)->clearSelection();
    QTest::mouseClick(tree(kind)->viewport(), Qt::LeftButton, {},
                      tree(kind)->visualRect(it).center());
    QVERIFY(tree(kind)->selectionModel()->isSelected(it));
  }
  bool documentCommandsEnabled() const {
    return frame()->action(IdRenameDocument)->isEnabled() &&
           frame()->action(IdDeleteDocument)->isEnabled() &&
           frame()->action(IdOpenDocument)->isEnabled();
  }
  bool documentCommandsDisabled() const {
    return !frame()->action(IdRenameDocument)->isEnabled() &&
           !frame()->action(IdDeleteDocument)->isEnabled() &&
           !frame()->action(IdOpenDocument)->isEnabled();
  }
  // Nothing is selected, and Rename and Delete act on the active window's document.
  bool actOnlyOnTheActiveWindow() const {
    const DocumentWindow* window = frame()->activeDocumentWindow();
    return app->selectedKind() == KindNone && window &&
           app->documentTarget().id == window->shownDocument()->id() &&
           frame()->action(IdRenameDocument)->isEnabled() &&
           frame()->action(IdDeleteDocument)->isEnabled() &&
           !frame()->action(IdOpenDocument)->isEnabled();
  }
  // Runs the next modal dialog's part from inside its own event loop.
  template <class Dialog>
  static void whenShown(std::function<void(Dialog&)> act) {
    Modal::answerNext<Dialog>(std::move(act), Modal::Show::Visible);
  }

private slots:
  void initTestCase() { isolateSettings(settingsDir.path()); }

  void init() {
    Modal::clearShown();
    folder = std::make_unique<QTemporaryDir>();
    writeLibraries(folder->path(), [this](Storages& l) {
      gravel = make(l.materials, "Щебень");
      sand = make(l.materials, "Песок");
      make(l.materials, "Известняк");
      // Same name twice: two items, each with its own id.
      make(l.materials, "Песок");
      norm = make(l.norms, "ГОСТ 9128");
      otherNorm = make(l.norms, "ГОСТ 31015");
      receipt = make(l.receipts, "Смесь А");
      const ReceiptRef mix = l.receipts.lookupTyped(receipt);
      mix->addMaterial(gravel);
      mix->setNorm(norm);
    });
    app = startProgram(folder->path());
    QVERIFY(app);
  }

  void cleanup() { app.reset(); }

  void newDocumentsTakeTheirSortedPlaceAndOpen_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("kind");
    QTest::newRow("receipt") << int(IdNewReceipt) << int(KindReceipt);
    QTest::newRow("material") << int(IdNewMaterial) << int(KindMaterial);
    QTest::newRow("norm") << int(IdNewNorm) << int(KindNorm);
  }
  void newDocumentsTakeTheirSortedPlaceAndOpen() {
    QFETCH(int, command);
    QFETCH(int, kind);
    const auto k = static_cast<DocumentKind>(kind);
    const int before = tree(k)->shownCount();
    if (k == KindNorm)
      newNormsOnDefaultSeries();
    frame()->action(static_cast<CommandId>(command))->trigger();
    QCOMPARE(tree(k)->shownCount(), before + 1);
    DocumentWindow* child = frame()->activeDocumentWindow();
    QVERIFY(child);
    QCOMPARE(child->kind(), k);
    const DocRef document = child->shownDocument();
    QVERIFY(document);
    QCOMPARE(document->openFrame(), static_cast<OpenFrame*>(child));
    QPersistentModelIndex created = item(k, document->id());
    QVERIFY(created.isValid());
    QCOMPARE(created.data().toString(), QString::fromUtf8(utf8FromCp1251(document->name())));
    QCOMPARE(child->windowTitle(), created.data().toString());
    // Numbers in names sort by their value: ГОСТ 9128 before ГОСТ 31015.
    QCollator collator{QLocale(QLocale::Russian)};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList sorted = itemTexts(tree(k));
    std::sort(sorted.begin(), sorted.end(),
              [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    QCOMPARE(itemTexts(tree(k)), sorted);
    // The focus went into the new window, so nothing is selected any more.
    QVERIFY(actOnlyOnTheActiveWindow());
  }

  void selectionLivesOnlyWhileATreeHasTheFocus() {
    QCOMPARE(app->selectedKind(), KindNone);
    click(KindMaterial, sand);
    QCOMPARE(app->selectedKind(), KindMaterial);
    QCOMPARE(app->selectedId(), sand);
    QVERIFY(documentCommandsEnabled());

    // An opening menu takes no focus of its own.
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(tree(KindMaterial), &popup);
    QCOMPARE(app->selectedId(), sand);

    // Clicking into a child window drops the selection.
    app->openDocument(KindReceipt, receipt);
    DocumentWindow* child = frame()->activeDocumentWindow();
    click(KindMaterial, gravel);
    QCOMPARE(app->selectedId(), gravel);
    frame()->activateDocumentWindow(child);
    QVERIFY(actOnlyOnTheActiveWindow());
    child->close();
    QVERIFY(waitFor([this] { return frame()->documentWindows().isEmpty(); }));

    // Switching tabs selects the new tree's item at once.
    tree(KindNorm)->setCurrentIndex(item(KindNorm, otherNorm));
    QCOMPARE(app->selectedKind(), KindNone);
    frame()->folderPanel()->tabs()->setCurrentIndex(2);
    QVERIFY(tree(KindNorm)->hasFocus());
    QCOMPARE(app->selectedKind(), KindNorm);
    QCOMPARE(app->selectedId(), otherNorm);

    // Hiding the panel drops it too.
    frame()->action(IdViewFolderPanel)->trigger();
    QCOMPARE(app->selectedKind(), KindNone);
    QVERIFY(documentCommandsDisabled());
  }

  void aSecondOpenOnlyActivatesTheWindow() {
    frame()->folderPanel()->showTree(tree(KindMaterial));
    const QRect at = tree(KindMaterial)->visualRect(item(KindMaterial, sand));
    QTest::mouseClick(tree(KindMaterial)->viewport(), Qt::LeftButton, {}, at.center());
    QTest::mouseDClick(tree(KindMaterial)->viewport(), Qt::LeftButton, {}, at.center());
    QCOMPARE(frame()->documentWindows().size(), 1);
    DocumentWindow* first = frame()->activeDocumentWindow();
    QCOMPARE(first->shownDocument()->id(), sand);
    QCOMPARE(app->selectedKind(), KindNone);

    app->openDocument(KindMaterial, gravel);
    QCOMPARE(frame()->documentWindows().size(), 2);
    click(KindMaterial, sand);
    frame()->action(IdOpenDocument)->trigger();
    QCOMPARE(frame()->documentWindows().size(), 2);
    QCOMPARE(frame()->activeDocumentWindow(), first);

    // A minimised window is brought forward as it is, still minimised.
    first->showMinimized();
    app->openDocument(KindMaterial, gravel);
    app->openDocument(KindMaterial, sand);
    QCOMPARE(frame()->activeDocumentWindow(), first);
    QVERIFY(first->isMinimized());

    // A closed window and a new open give a fresh window on the same document.
    first->close();
    QVERIFY(waitFor([this] { return frame()->documentWindows().size() == 1; }));
    app->openDocument(KindMaterial, sand);
    QCOMPARE(frame()->documentWindows().size(), 2);
    QCOMPARE(frame()->activeDocumentWindow()->shownDocument()->id(), sand);
  }

  // What a click on the selected item does: a slow second click renames it,
  // once the double-click interval has shown it starts no double-click; the
  // first click of a double-click, the click that brings the focus back to
  // the tree and a right click rename nothing and leave Delete enabled.
  void onlyF2OrASlowSecondClickRenames_data() {
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("renames");
    QTest::newRow("slow second click") << "slow second click" << true;
    QTest::newRow("F2") << "F2" << true;
    QTest::newRow("double-click") << "double-click" << false;
    QTest::newRow("click that brings the focus") << "focusing click" << false;
    QTest::newRow("second click with the right button") << "right click" << false;
  }
  void onlyF2OrASlowSecondClickRenames() {
    QFETCH(QString, gesture);
    QFETCH(bool, renames);
    LibraryTree* materials = tree(KindMaterial);
    const QPoint at = materials->visualRect(item(KindMaterial, sand)).center();
    click(KindMaterial, sand);
    if (gesture == "slow second click") {
      QTest::mouseClick(materials->viewport(), Qt::LeftButton, {}, at);
    } else if (gesture == "F2") {
      QTest::keyClick(materials, Qt::Key_F2);
    } else if (gesture == "double-click") {
      // As the window system sends one: press, release, double-click, release.
      QTest::mousePress(materials->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseRelease(materials->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(materials->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseRelease(materials->viewport(), Qt::LeftButton, {}, at);
      QCOMPARE(frame()->activeDocumentWindow()->shownDocument()->id(), sand);
    } else if (gesture == "focusing click") {
      app->openDocument(KindReceipt, receipt);
      QVERIFY(!materials->hasFocus() && tree(KindMaterial)->selectionModel()->isSelected(item(KindMaterial, sand)));
      QTest::mouseClick(materials->viewport(), Qt::LeftButton, {}, at);
    } else {
      QTest::mouseClick(materials->viewport(), Qt::RightButton, {}, at);
    }
    // A label being edited has its line editor shown inside the tree.
    const auto editor = [materials]() -> QLineEdit* {
      for (QLineEdit* line : materials->findChildren<QLineEdit*>())
        if (line->isVisible())
          return line;
      return nullptr;
    };
    if (renames) {
      QTRY_VERIFY(editor());
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor()));
      QCOMPARE(editor()->text(), QStringLiteral("Песок"));
      QTest::keyClick(editor(), Qt::Key_Escape);
      QTRY_VERIFY(!editor());
      return;
    }
    QTest::qWait(QApplication::doubleClickInterval() * 2);
    QVERIFY(!editor());
    if (gesture != "double-click") {
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(materials));
      QVERIFY(documentCommandsEnabled());
    }
  }

  // Alt+Ф opens the File menu from the tree with the selected document's
  // commands enabled: the menu bar takes the keyboard, not the selection.
  // Where the focus goes on from the menu bar decides what is selected.
  void keyboardMenusKeepTheTreesSelection() {
    LibraryTree* materials = tree(KindMaterial);
    QMenuBar* bar = frame()->menuBar();
    const auto openFileMenu = [&] {
      // Ф, as a Russian keyboard sends it with Alt.
      QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key(0x0424),
                          QStringLiteral("ф"), Qt::AltModifier);
      QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(frame()->fileMenu()));
    };
    click(KindMaterial, sand);
    openFileMenu();
    QCOMPARE(app->selectedId(), sand);
    QVERIFY(documentCommandsEnabled());

    // Out of the menu and out of the menu bar: back in the tree, still selected.
    QTest::keyClick(frame()->fileMenu(), Qt::Key_Escape);
    QVERIFY(!QApplication::activePopupWidget());
    QTest::keyClick(bar, Qt::Key_Escape);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(materials));
    QCOMPARE(app->selectedId(), sand);

    // Rename from the keyboard menu names the selected document.
    openFileMenu();
    QString renamed;
    whenShown<RenameDialog>([&renamed](RenameDialog& dialog) {
      renamed = dialog.oldNameField()->text();
      dialog.cancelButton()->click();
    });
    // П, of "&Переименовать документ".
    QTest::sendKeyEvent(QTest::Click, frame()->fileMenu(), Qt::Key(0x041F), QStringLiteral("п"),
                        Qt::NoModifier);
    QTRY_COMPARE(renamed, QStringLiteral("Песок"));

    // From the menu bar into a child window: nothing is selected any more.
    app->openDocument(KindReceipt, receipt);
    DocumentWindow* child = frame()->activeDocumentWindow();
    click(KindMaterial, sand);
    openFileMenu();
    QTest::keyClick(frame()->fileMenu(), Qt::Key_Escape);
    QCOMPARE(app->selectedId(), sand);
    frame()->activateDocumentWindow(child);
    QVERIFY(actOnlyOnTheActiveWindow());
  }

  // A name the panel's width cuts shows whole as the item's tooltip; a name
  // that fits has none.
  void aCutNameShowsWholeInItsTooltip() {
    const char* longName = "Щебень гранитный фракции 5-20 мм, карьер Северный";
    const std::string id = make(*app->storage(KindMaterial), longName);
    LibraryTree* materials = tree(KindMaterial);
    frame()->folderPanel()->showTree(materials);
    const auto tooltipOf = [&](const std::string& of) {
      // A tooltip fades out: the last one is gone before the next is asked for.
      QToolTip::hideText();
      if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("(the last tooltip stays)");
      const QPoint at = materials->visualRect(item(KindMaterial, of)).center();
      QHelpEvent help(QEvent::ToolTip, at, materials->viewport()->mapToGlobal(at));
      QCoreApplication::sendEvent(materials->viewport(), &help);
      return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QVERIFY(materials->visualRect(item(KindMaterial, id)).width() <
            materials->fontMetrics().horizontalAdvance(QString::fromUtf8(longName)));
    QCOMPARE(tooltipOf(id), QString::fromUtf8(longName));
    QCOMPARE(tooltipOf(sand), QString());

    // Wide enough for it, the long name needs no tooltip either.
    frame()->resize(1600, frame()->height());
    frame()->resizeDocks({frame()->folderPanel()}, {700}, Qt::Horizontal);
    QTRY_VERIFY(materials->width() > 600);
    QCOMPARE(tooltipOf(id), QString());
  }

  void labelEditRenamesInPlace() {
    app->openDocument(KindMaterial, sand);
    DocumentWindow* child = frame()->activeDocumentWindow();
    LibraryTree* materials = tree(KindMaterial);
    frame()->folderPanel()->showTree(materials);
    QPersistentModelIndex it = item(KindMaterial, sand);
    materials->setCurrentIndex(it);
    materials->edit(it);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);

    editor->selectAll();
    editor->insert(QStringLiteral("Ячейка"));
    QTest::keyClick(editor, Qt::Key_Return);

    // The editor hands its text over on the next turn of the event loop.
    QTRY_COMPARE(it.data().toString(), QStringLiteral("Ячейка"));
    QCOMPARE(app->storage(KindMaterial)->lookup(sand)->name(), cp1251("Ячейка"));
    QCOMPARE(child->windowTitle(), QStringLiteral("Ячейка"));
    // It sorts last now and moves there once the edit is over, still the one selected.
    QTRY_COMPARE(it.row(), materials->shownCount() - 1);
    QCOMPARE(materials->currentIndex(), QModelIndex(it));
    QVERIFY(tree(KindMaterial)->selectionModel()->isSelected(it));
    QCOMPARE(itemTexts(materials), QStringList({"Известняк", "Песок", "Щебень", "Ячейка"}));
    // The other document of the old name is untouched.
    QCOMPARE(itemTexts(materials).count(QStringLiteral("Песок")), 1);
    QVERIFY(Modal::shown().isEmpty());
  }

  void namesTheLibraryCannotHoldAreRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("outside code page 1251") << QStringLiteral("Щебень 日本");
    QTest::newRow("line feed") << QStringLiteral("Щебень\nгранитный");
  }
  void namesTheLibraryCannotHoldAreRefused() {
    QFETCH(QString, name);
    app->openDocument(KindMaterial, gravel);
    DocumentWindow* child = frame()->activeDocumentWindow();
    QPersistentModelIndex it = item(KindMaterial, gravel);
    QVERIFY(!tree(KindMaterial)->commitLabel(it, name));
    QCOMPARE(Modal::shown().size(), 1);
    QCOMPARE(Modal::shown().first().caption, QStringLiteral("Внимание!"));
    QCOMPARE(it.data().toString(), QStringLiteral("Щебень"));
    QCOMPARE(app->storage(KindMaterial)->lookup(gravel)->name(), cp1251("Щебень"));
    QCOMPARE(child->windowTitle(), QStringLiteral("Щебень"));
  }

  void renameByDialogUpdatesTreeAndWindow() {
    app->openDocument(KindNorm, norm);
    DocumentWindow* child = frame()->activeDocumentWindow();
    click(KindNorm, norm);
    whenShown<RenameDialog>([](RenameDialog& dialog) {
      QCOMPARE(dialog.oldNameField()->text(), QStringLiteral("ГОСТ 9128"));
      dialog.newNameField()->setText(QStringLiteral("ГОСТ 9128-2013"));
      dialog.okButton()->click();
    });
    frame()->action(IdRenameDocument)->trigger();
    QCOMPARE(item(KindNorm, norm).data().toString(), QStringLiteral("ГОСТ 9128-2013"));
    QCOMPARE(child->windowTitle(), QStringLiteral("ГОСТ 9128-2013"));
    QCOMPARE(app->storage(KindNorm)->lookup(norm)->name(), cp1251("ГОСТ 9128-2013"));

    // Cancel changes nothing.
    click(KindNorm, norm);
    whenShown<RenameDialog>([](RenameDialog& dialog) {
      dialog.newNameField()->setText(QStringLiteral("другое"));
      dialog.cancelButton()->click();
    });
    frame()->action(IdRenameDocument)->trigger();
    QCOMPARE(child->windowTitle(), QStringLiteral("ГОСТ 9128-2013"));
  }

  // Rename, Delete and the document's export act on the active window's
  // document, and on the tree's selection while the panel has the keyboard.
  void documentCommandsActOnTheActiveWindowOrTheTreesSelection() {
    const std::string limestone = make(*app->storage(KindMaterial), "Доломит");
    app->openDocument(KindMaterial, limestone);
    DocumentWindow* window = frame()->activeDocumentWindow();
    QVERIFY(window);
    const QList<CommandId> commands = {IdRenameDocument, IdDeleteDocument, IdExportSelected};
    const auto enabled = [&] {
      return std::all_of(commands.begin(), commands.end(),
                         [&](CommandId id) { return frame()->action(id)->isEnabled(); });
    };
    QVERIFY(enabled());
    const QString csv = folder->filePath(QStringLiteral("доломит.csv"));
    Modal::answerNext<QFileDialog>([csv](QFileDialog& dialog) {
      dialog.selectFile(csv);
      static_cast<QDialog&>(dialog).done(QDialog::Accepted);
    });
    frame()->runCommand(IdExportSelected);
    QVERIFY(fileBytes(csv).contains(QStringLiteral("\r\nДоломит,").toUtf8()));
    const auto renameTo = [this](const char* name) {
      QString old;
      Modal::answerNext<RenameDialog>([&old, name](RenameDialog& dialog) {
        old = dialog.oldNameField()->text();
        dialog.newNameField()->setText(QString::fromUtf8(name));
        dialog.okButton()->click();
      });
      frame()->runCommand(IdRenameDocument);
      return old;
    };
    QCOMPARE(renameTo("Доломит молотый"), QStringLiteral("Доломит"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Доломит молотый"));

    click(KindMaterial, sand);
    QVERIFY(enabled());
    QCOMPARE(renameTo("Песок речной"), QStringLiteral("Песок"));
    QCOMPARE(app->storage(KindMaterial)->lookup(sand)->name(), cp1251("Песок речной"));
    // The panel's filter has the keyboard: the panel is worked in, with no document chosen.
    frame()->folderPanel()->filter(KindMaterial)->setFocus();
    QVERIFY(waitFor([&] { return !frame()->action(IdRenameDocument)->isEnabled(); }));
    QVERIFY(!frame()->action(IdDeleteDocument)->isEnabled());

    frame()->activateDocumentWindow(window);
    QVERIFY(enabled());
    Modal::answerNextBox(QMessageBox::Yes);
    frame()->runCommand(IdDeleteDocument);
    QVERIFY(Modal::shown().back().text.contains(QStringLiteral("<Доломит молотый>")));
    QVERIFY(!app->storage(KindMaterial)->lookup(limestone));
    QVERIFY(app->storage(KindMaterial)->lookup(sand));
    QVERIFY(waitFor([this] { return frame()->documentWindows().isEmpty(); }));
  }

  void deleteIsRefusedWhileInUseAndAskedOtherwise() {
    struct Case {
      DocumentKind kind;
      std::string id;
      QString refusal;
      QString question;
      std::function<void(Receipt&)> release;
    };
    const Case cases[] = {
        {KindMaterial, gravel, "Нельзя удалить, материал <Щебень>, он используется!",
         "Вы действительно хотите удалить материал <Щебень> ?",
         [](Receipt& r) { r.removeMaterial(0); }},
        {KindNorm, norm, "Нельзя удалить, ГОСТ <ГОСТ 9128>, он используется!",
         "Вы действительно хотите удалить ГОСТ <ГОСТ 9128> ?",
         [this](Receipt& r) { r.setNorm(otherNorm); }},
    };
    for (const Case& c : cases) {
      Modal::clearShown();
      click(c.kind, c.id);
      frame()->action(IdDeleteDocument)->trigger();
      QCOMPARE(Modal::shown().size(), 1);
      const Modal::Shown refused = Modal::shown().first();
      QCOMPARE(refused.text, c.refusal);
      QCOMPARE(refused.caption, QStringLiteral("Внимание!"));
      QCOMPARE(refused.icon, QMessageBox::Critical);
      QCOMPARE(refused.buttons, MessageBox::Buttons(QMessageBox::Ok));
      QVERIFY(app->storage(c.kind)->lookup(c.id));
      QVERIFY(item(c.kind, c.id).isValid());

      const ReceiptRef mix(app->storage(KindReceipt)->lookup(receipt));
      c.release(*mix);

      // "No" keeps it.
      app->openDocument(c.kind, c.id);
      DocumentWindow* child = frame()->activeDocumentWindow();
      click(c.kind, c.id);
      Modal::answerNextBox(QMessageBox::No);
      frame()->action(IdDeleteDocument)->trigger();
      QCOMPARE(Modal::shown().last().text, c.question);
      QCOMPARE(Modal::shown().last().icon, QMessageBox::Warning);
      QVERIFY(item(c.kind, c.id).isValid());
      QVERIFY(frame()->documentWindows().contains(child));

      // "Yes": the window goes first, then the item, then the document.
      bool itemWhenWindowWent = false;
      connect(child, &QObject::destroyed, this,
              [&, c] { itemWhenWindowWent = item(c.kind, c.id).isValid(); });
      click(c.kind, c.id);
      Modal::answerNextBox(QMessageBox::Yes);
      frame()->action(IdDeleteDocument)->trigger();
      QVERIFY(itemWhenWindowWent);
      QVERIFY(!frame()->documentWindows().contains(child));
      QVERIFY(!item(c.kind, c.id).isValid());
      QVERIFY(!app->storage(c.kind)->lookup(c.id));
    }
  }

  // The name sits between angle brackets; one that reads like an HTML tag
  // is still shown as it is in the real box.
  void deleteQuestionShowsTheNameAsTyped() {
    const std::string id = make(*app->storage(KindMaterial), "B 5-20");
    click(KindMaterial, id);
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    showNextBox(QMessageBox::No, [&](QMessageBox& shown) {
      format = shown.textFormat();
      text = shown.text();
    });
    frame()->action(IdDeleteDocument)->trigger();
    QCOMPARE(text, QStringLiteral("Вы действительно хотите удалить материал <B 5-20> ?"));
    QCOMPARE(format, Qt::PlainText);
    QVERIFY(app->storage(KindMaterial)->lookup(id));
  }

  void namesSortByAlphabetWithNumbersByValue() {
    const QStringList expected = {"Еда", "Ёлка", "Жёлоб", "смесь 9", "Смесь 10", "Смесь А"};
    for (const char* name : {"Смесь 10", "смесь 9", "Ёлка", "Жёлоб", "Еда"})
      make(*app->storage(KindReceipt), name);
    QCOMPARE(itemTexts(tree(KindReceipt)), expected);
    // Read back at the next start, they come in the same order.
    frame()->close();
    app.reset();
    app = startProgram(folder->path());
    QVERIFY(app);
    QCOMPARE(itemTexts(tree(KindReceipt)), expected);
  }

  // A renamed item takes its sorted place and keeps the selection, so what
  // comes in later (an import, a new document) lands among sorted names.
  void aRenamedItemMovesToItsSortedPlace() {
    LibraryTree* materials = tree(KindMaterial);
    QCOMPARE(itemTexts(materials), QStringList({"Известняк", "Песок", "Песок", "Щебень"}));
    materials->setCurrentIndex(item(KindMaterial, sand));
    QSignalSpy moved(materials, &LibraryTree::selectionMoved);
    app->storage(KindMaterial)->rename(sand, cp1251("Ячейка"));
    QCOMPARE(item(KindMaterial, sand).data().toString(), QStringLiteral("Ячейка"));
    QCOMPARE(itemTexts(materials), QStringList({"Известняк", "Песок", "Щебень", "Ячейка"}));
    QCOMPARE(materials->currentIndex(), QModelIndex(item(KindMaterial, sand)));
    QVERIFY(tree(KindMaterial)->selectionModel()->isSelected(item(KindMaterial, sand)));
    QCOMPARE(moved.count(), 0);
    app->storage(KindMaterial)->rename(sand, cp1251("Гравий"));
    for (const char* name : {"Яшма", "Базальт", "Мел"})
      make(*app->storage(KindMaterial), name);
    QCOMPARE(itemTexts(materials),
             QStringList({"Базальт", "Гравий", "Известняк", "Мел", "Песок", "Щебень", "Яшма"}));
  }

  // A filter nothing passes says so in the tree, and only then.
  void aFilterThatFindsNothingSaysSo() {
    LibraryTree* materials = tree(KindMaterial);
    frame()->folderPanel()->showTree(materials);
    QLineEdit* field = frame()->folderPanel()->filter(KindMaterial);
    QVERIFY(!materials->nothingFound()->isVisible());
    field->setText(QStringLiteral("песок"));
    QVERIFY(!materials->nothingFound()->isVisible());
    field->setText(QStringLiteral("песокх"));
    QCOMPARE(materials->shownCount(), 0);
    QVERIFY(materials->nothingFound()->isVisible());
    QCOMPARE(materials->nothingFound()->text(), QStringLiteral("Ничего не найдено"));
    QVERIFY(!materials->nothingFound()->isEnabled()); // grey
    const std::string found = make(*app->storage(KindMaterial), "Песокх мытый");
    QVERIFY(!materials->nothingFound()->isVisible());
    app->storage(KindMaterial)->remove(found);
    QVERIFY(materials->nothingFound()->isVisible());
    field->clear();
    QVERIFY(!materials->nothingFound()->isVisible());
    QCOMPARE(materials->shownCount(), 4);
  }

  // Filtered out of the tree, names still follow their library: renamed,
  // removed; a new name takes its sorted place among those shown; a
  // selection that stays shown stays selected; cleared, all come back in order.
  void filteredOutItemsFollowTheirLibrary() {
    LibraryTree* materials = tree(KindMaterial);
    Storage& library = *app->storage(KindMaterial);
    QLineEdit* field = frame()->folderPanel()->filter(KindMaterial);
    field->setText(QStringLiteral("ПЕС"));
    QCOMPARE(itemTexts(materials), QStringList({"Песок", "Песок"}));
    // Filtered out, a document has no row; the list after the filter is
    // cleared shows that the rename and the removal reached it.
    QVERIFY(!item(KindMaterial, gravel).isValid());
    library.rename(gravel, cp1251("Щебень мытый"));
    const std::string shownNever = make(library, "Известняк дроблёный");
    QVERIFY(!item(KindMaterial, shownNever).isValid());
    library.remove(shownNever);
    const std::string washed = make(library, "Песок мытый");
    make(library, "Гравий");
    QCOMPARE(itemTexts(materials), QStringList({"Песок", "Песок", "Песок мытый"}));
    materials->setCurrentIndex(item(KindMaterial, washed));
    field->setText(QStringLiteral("песок м"));
    QCOMPARE(itemTexts(materials), QStringList({"Песок мытый"}));
    QVERIFY(tree(KindMaterial)->selectionModel()->isSelected(item(KindMaterial, washed)));
    field->setText(QStringLiteral("щеб"));
    QVERIFY(!materials->selectionModel()->hasSelection());
    field->clear();
    QCOMPARE(itemTexts(materials),
             QStringList({"Гравий", "Известняк", "Песок", "Песок", "Песок мытый", "Щебень мытый"}));
  }

  // Many rows in or out at once: the selection that stays shown stays without
  // a word to the panel, the one filtered out is dropped with one, and the
  // cleared filter gives back the tree as it was.
  void manyItemsFilteredAtOnceKeepTheirOrderAndSelection() {
    LibraryTree* materials = tree(KindMaterial);
    for (int k = 1; k <= 100; ++k)
      make(*app->storage(KindMaterial), ("Гравий " + std::to_string(k)).c_str());
    const QStringList all = itemTexts(materials);
    materials->setCurrentIndex(item(KindMaterial, sand));
    QSignalSpy moved(materials, &LibraryTree::selectionMoved);
    QLineEdit* field = frame()->folderPanel()->filter(KindMaterial);
    field->setText(QStringLiteral("песок"));
    QCOMPARE(itemTexts(materials), QStringList({"Песок", "Песок"}));
    QCOMPARE(materials->currentIndex(), QModelIndex(item(KindMaterial, sand)));
    QVERIFY(tree(KindMaterial)->selectionModel()->isSelected(item(KindMaterial, sand)));
    QCOMPARE(moved.count(), 0);
    field->setText(QStringLiteral("гравий"));
    QCOMPARE(itemTexts(materials).size(), 100);
    QVERIFY(!materials->selectionModel()->hasSelection());
    QCOMPARE(moved.count(), 1);
    field->clear();
    QCOMPARE(itemTexts(materials), all);
  }
};

QTEST_MAIN(TestFolderPanel)
#include "tst_folderpanel.moc"
