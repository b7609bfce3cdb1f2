#include "ShellFixture.h"

#include "documents/DocumentWindow.h"
#include "documents/DocumentGrid.h"
#include "FileSizeLimit.h"
#include "grid/Grid.h"
#include "Material.h"
#include "platform/QtText.h"
#include "library/RenameDialog.h"
#include "shell/TerminationSignals.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace shell;

// Start-up, the menus and bars, the settings and the exit of the program,
// each on a program folder of its own.
class TestMainWindow : public QObject {
  Q_OBJECT

private:
  QTemporaryDir settingsDir;
  std::unique_ptr<QTemporaryDir> folder;
  std::unique_ptr<KorvellApp> app;

  QString path(const char* name) const { return folder->filePath(QString::fromLatin1(name)); }
  MainWindow* frame() const { return app->mainWindow(); }
  QStringList menuTitles() const {
    QStringList titles;
    for (QMenu* menu : frame()->shownMenus())
      titles << menu->title();
    return titles;
  }
  void restart() {
    app.reset();
    app = startProgram(folder->path());
    QVERIFY(app);
  }
  void exitProgram() {
    frame()->close();
    app.reset();
  }
  // A material for the test folder's library, so a save shows in the file.
  void fillSample() { writeSampleLibraries(folder->path()); }

private slots:
  void initTestCase() {
    QVERIFY(KorvellApp::installTranslations(*QCoreApplication::instance()));
    isolateSettings(settingsDir.path());
  }

  void init() {
    QSettings().clear();
    Modal::clearShown();
    folder = std::make_unique<QTemporaryDir>();
  }

  void cleanup() { app.reset(); }

  void qtTextsAreRussian() {
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Да"));
  }

  void windowIsUpBeforeTheLibrariesAreRead() {
    fillSample();
    Modal::setScripted(true);
    app = std::make_unique<KorvellApp>(folder->path());
    app->start();
    QVERIFY(frame()->isVisible());
    QCOMPARE(frame()->windowTitle(), QStringLiteral("Корвелл"));
    QVERIFY(!app->hasLibraries());
    QVERIFY(app->programFolder().isEmpty());
    QCOMPARE(frame()->folderPanel()->tree(KindMaterial)->shownCount(), 0);
    QVERIFY(waitFor([this] { return app->hasLibraries(); }));
    QCOMPARE(app->programFolder(), folder->path() + "/");
    QVERIFY(Modal::shown().isEmpty());
  }

  // Reading and writing large libraries takes a moment: the busy cursor shows meanwhile.
  void librariesLoadAndSaveUnderTheBusyCursor() {
    fillSample();
    Modal::setScripted(true);
    app = std::make_unique<KorvellApp>(folder->path());
    app->start();
    int shapeWhileFilling = -1;
    // The tree is filled at once, as one reset of its model.
    const QMetaObject::Connection watch = connect(frame()->folderPanel()->tree(KindMaterial)->model(), &QAbstractItemModel::modelReset,
            this, [&] {
              const QCursor* cursor = QApplication::overrideCursor();
              if (frame()->folderPanel()->tree(KindMaterial)->shownCount() > 0)
                shapeWhileFilling = cursor ? int(cursor->shape()) : int(Qt::ArrowCursor);
            });
    QVERIFY(waitFor([this] { return app->hasLibraries(); }));
    disconnect(watch);
    QCOMPARE(shapeWhileFilling, int(Qt::WaitCursor));
    QVERIFY(!QApplication::overrideCursor());
    exitProgram();
    QVERIFY(!QApplication::overrideCursor());
  }

  void startUpFillsTheTreesInNameOrder() {
    fillSample();
    app = startProgram(folder->path());
    QVERIFY(app);
    FolderPanel* panel = frame()->folderPanel();
    QCOMPARE(itemTexts(panel->tree(KindMaterial)),
             QStringList({"Аглопорит", "Песок", "Щебень 5-20"}));
    QCOMPARE(itemTexts(panel->tree(KindNorm)), QStringList({"ГОСТ 9128-2013 тип А"}));
    QCOMPARE(itemTexts(panel->tree(KindReceipt)), QStringList({"Смесь А"}));
    // Every item carries the id of its document.
    const LibraryTree* materials = panel->tree(KindMaterial);
    for (int i = 0; i < materials->shownCount(); ++i) {
      const DocRef document =
          app->storage(KindMaterial)->lookup(LibraryTree::indexId(materials->model()->index(i, 0)));
      QVERIFY(document);
      QCOMPARE(materials->model()->index(i, 0).data().toString(),
               QString::fromUtf8(utf8FromCp1251(document->name())));
    }
  }

  void menusAndToolbarFollowTheActiveWindow() {
    fillSample();
    app = startProgram(folder->path());
    QVERIFY(app);
    const QStringList receiptOnly = {"AddMaterial", "Optimize", "Report"};
    const auto check = [this](const QStringList& menus, bool receipt, bool windows) {
      QCOMPARE(menuTitles(), menus);
      for (CommandId id : {IdAddMaterial, IdOptimize, IdReport}) {
        QCOMPARE(frame()->action(id)->isEnabled(), receipt);
        QCOMPARE(frame()->toolBar()->widgetForAction(frame()->action(id))->isEnabled(), receipt);
      }
      // The placeholder receipt grid has no material row under its focus cell.
      QVERIFY(!frame()->action(IdRemoveMaterial)->isEnabled());
      for (CommandId id : {IdWindowCascade, IdWindowTile, IdWindowArrange, IdNextPane})
        QCOMPARE(frame()->action(id)->isEnabled(), windows);
      for (CommandId id : {IdNewReceipt, IdNewMaterial, IdNewNorm, IdAppAbout, IdAppExit})
        QVERIFY(frame()->action(id)->isEnabled());
      QCOMPARE(frame()->windowTitle(), QStringLiteral("Корвелл"));
    };
    const QStringList menus128 = {"&Файл", "&Вид", "&Помощь"};
    const QStringList menus129 = {"&Файл", "П&равка", "&Вид", "&Окна", "&Помощь"};
    const QStringList menus130 = {"&Файл", "П&равка", "&Вид", "&Окна", "&Помощь"};
    check(menus128, false, false);

    const auto firstId = [this](DocumentKind kind) {
      return app->storage(kind)->entries().begin()->first;
    };
    app->openDocument(KindReceipt, firstId(KindReceipt));
    DocumentWindow* receipt = frame()->activeDocumentWindow();
    QVERIFY(receipt);
    QCOMPARE(receipt->kind(), KindReceipt);
    check(menus129, true, true);
    app->openDocument(KindNorm, firstId(KindNorm));
    check(menus130, false, true);
    app->openDocument(KindMaterial, firstId(KindMaterial));
    check(menus130, false, true);
    frame()->activateDocumentWindow(receipt);
    check(menus129, true, true);

    // Closing every window brings menu 128 back.
    for (DocumentWindow* child : frame()->documentWindows())
      child->close();
    QVERIFY(waitFor([this] { return frame()->documentWindows().isEmpty(); }));
    QVERIFY(waitFor([&] { return menuTitles() == menus128; }));
    check(menus128, false, false);
  }

  // The focus goes on to the next child window as one closes, and to the
  // panel's tree after the last, so the keyboard is never left with nothing.
  void focusOutlivesTheClosedWindows() {
    fillSample();
    app = startProgram(folder->path());
    QVERIFY(app);
    const auto& materials = app->storage(KindMaterial)->entries();
    app->openDocument(KindMaterial, materials.begin()->first);
    app->openDocument(KindMaterial, std::next(materials.begin())->first);
    frame()->activeDocumentWindow()->close();
    QTRY_COMPARE(frame()->documentWindows().size(), 1);
    DocumentWindow* remaining = frame()->documentWindows().first();
    QTRY_VERIFY(remaining->isAncestorOf(QApplication::focusWidget()));
    remaining->close();
    // The window goes on a later turn of the event loop, with its deferred deletion.
    QTRY_VERIFY(frame()->documentWindows().isEmpty());
    QTRY_COMPARE(QApplication::focusWidget(),
                 static_cast<QWidget*>(frame()->folderPanel()->currentTree()));
  }

  void windowsMenuListsAndSwitchesWindows() {
    fillSample();
    app = startProgram(folder->path());
    QVERIFY(app);
    for (const auto& [id, ref] : app->storage(KindMaterial)->entries())
      app->openDocument(KindMaterial, id);
    QCOMPARE(frame()->documentWindows().size(), 3);
    DocumentWindow* last = frame()->activeDocumentWindow();
    emit frame()->windowsMenu()->aboutToShow();
    QStringList entries;
    QAction* firstEntry = nullptr;
    for (QAction* action : frame()->windowsMenu()->actions()) {
      if (action->text().startsWith('&') && action->isCheckable()) {
        entries << action->text();
        if (!firstEntry)
          firstEntry = action;
        QCOMPARE(action->isChecked(), action->text().endsWith(last->windowTitle()));
      }
    }
    QCOMPARE(entries.size(), 3);
    QVERIFY(entries.first().startsWith("&1 "));
    firstEntry->trigger();
    QCOMPARE(frame()->activeDocumentWindow(), frame()->documentWindows().first());

    // F6 and Shift+F6 move between the windows.
    DocumentWindow* before = frame()->activeDocumentWindow();
    QTest::keyClick(frame(), Qt::Key_F6);
    QVERIFY(frame()->activeDocumentWindow() != before);
    QTest::keyClick(frame(), Qt::Key_F6, Qt::ShiftModifier);
    QCOMPARE(frame()->activeDocumentWindow(), before);

    // Arranging lines minimised windows up from the bottom left, none over another.
    for (DocumentWindow* child : frame()->documentWindows())
      child->showMinimized();
    frame()->action(IdWindowArrange)->trigger();
    const QList<DocumentWindow*> children = frame()->documentWindows();
    const QRect area(QPoint(0, 0), frame()->mdiArea()->viewport()->size());
    QCOMPARE(children.first()->geometry().bottomLeft(), area.bottomLeft());
    for (int i = 0; i < children.size(); ++i) {
      QVERIFY(area.contains(children[i]->geometry()));
      for (int j = i + 1; j < children.size(); ++j)
        QVERIFY(!children[i]->geometry().intersects(children[j]->geometry()));
    }
  }

  // Each new window lies whole in the client area, the tenth as the first;
  // in an area smaller than a window can be made it starts at the top left,
  // and the area scrolls to the rest.
  void newWindowsOpenInsideTheClientArea() {
    fillSample();
    app = startProgram(folder->path());
    QVERIFY(app);
    const QRect area(QPoint(0, 0), frame()->mdiArea()->viewport()->size());
    for (DocumentKind kind : {KindReceipt, KindMaterial, KindNorm})
      for (const auto& [id, ref] : app->storage(kind)->entries())
        app->openDocument(kind, id);
    newNormsOnDefaultSeries();
    for (CommandId id : {IdNewReceipt, IdNewMaterial, IdNewNorm, IdNewMaterial, IdNewReceipt})
      frame()->action(id)->trigger();
    QCOMPARE(frame()->documentWindows().size(), 10);
    const QMdiArea* mdi = frame()->mdiArea();
    for (const DocumentWindow* child : frame()->documentWindows()) {
      const QRect at = child->geometry();
      const QSize least = child->minimumSize();
      const bool wider = least.width() > area.width();
      const bool higher = least.height() > area.height();
      QVERIFY(!wider ||
              (at.x() == 0 && waitFor([&] { return mdi->horizontalScrollBar()->isVisible(); })));
      QVERIFY(!higher ||
              (at.y() == 0 && waitFor([&] { return mdi->verticalScrollBar()->isVisible(); })));
      QVERIFY2(area.contains(at) || wider || higher,
               qPrintable(QStringLiteral("%1: %2,%3 %4x%5 in %6x%7")
                              .arg(child->windowTitle())
                              .arg(at.x())
                              .arg(at.y())
                              .arg(at.width())
                              .arg(at.height())
                              .arg(area.width())
                              .arg(area.height())));
    }
  }

  // A maximised window shows its name in the main title, and a rename through
  // the dialog, with the focus and the activation away from it, shows there too.
  void theMainTitleFollowsAMaximisedWindowsName() {
    fillSample();
    app = startProgram(folder->path());
    QVERIFY(app);
    const auto& [id, material] = *app->storage(KindMaterial)->entries().begin();
    const QString oldName = toQt(material->name());
    app->openDocument(KindMaterial, id);
    DocumentWindow* child = frame()->activeDocumentWindow();
    child->showMaximized();
    QTRY_VERIFY2(frame()->windowTitle().contains(oldName), qPrintable(frame()->windowTitle()));
    QString expected = frame()->windowTitle();
    expected.replace(oldName, QStringLiteral("Доломит"));

    LibraryTree* tree = frame()->folderPanel()->tree(KindMaterial);
    frame()->folderPanel()->showTree(tree);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualRect(tree->indexById(id)).center());
    Modal::answerNext<RenameDialog>([](RenameDialog& dialog) {
      dialog.newNameField()->setText(QStringLiteral("Доломит"));
      dialog.okButton()->click();
    });
    frame()->action(IdRenameDocument)->trigger();
    QCOMPARE(child->windowTitle(), QStringLiteral("Доломит"));
    QTRY_COMPARE(frame()->windowTitle(), expected);

    child->showNormal();
    QTRY_COMPARE(frame()->windowTitle(), QStringLiteral("Корвелл"));
    app->storage(KindMaterial)->rename(id, cp1251("Доломит молотый"));
    QCOMPARE(frame()->windowTitle(), QStringLiteral("Корвелл"));
  }

  // A name of thousands of letters is cut in the window list, which stays
  // narrow; short names there stay whole.
  void theWindowListCutsALongName() {
    fillSample();
    app = startProgram(folder->path());
    QVERIFY(app);
    app->openDocument(KindMaterial, make(*app->storage(KindMaterial), "Песок & щебень"));
    app->openDocument(KindMaterial,
                      make(*app->storage(KindMaterial), std::string(3000, 'x').c_str()));
    QMenu* menu = frame()->windowsMenu();
    frame()->menuBar()->setActiveAction(menu->menuAction());
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QStringList entries;
    for (QAction* action : menu->actions())
      if (action->isCheckable())
        entries << action->text();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.first(), QStringLiteral("&1 Песок && щебень"));
    QVERIFY2(entries.last().startsWith(QStringLiteral("&2 xxx")) &&
                 entries.last().endsWith(QChar(0x2026)),
             qPrintable(entries.last().left(40)));
    const int screenWidth = frame()->screen()->availableGeometry().width();
    QVERIFY2(menu->width() <= screenWidth / 2,
             qPrintable(QStringLiteral("%1 of %2").arg(menu->width()).arg(screenWidth)));
    menu->close();
  }

  void statusBarShowsPromptsAndIsIdleOtherwise() {
    app = startProgram(folder->path());
    QVERIFY(app);
    QLabel* idle = frame()->idleLabel();
    QCOMPARE(idle->text(), QStringLiteral("Готов"));
    QVERIFY(idle->isVisible());
    QAction* remove = frame()->action(IdDeleteDocument);
    QCOMPARE(remove->toolTip(), QStringLiteral("Удалить"));
    QAction* make = frame()->action(IdNewMaterial);
    QCOMPARE(make->text(), QStringLiteral("Новый &материал"));
    make->showStatusText(frame());
    QCOMPARE(frame()->statusBar()->currentMessage(), QStringLiteral("Создать новый материал"));
    QVERIFY(!idle->isVisible());
    QStatusTipEvent leave{QString()};
    QCoreApplication::sendEvent(frame(), &leave);
    QVERIFY(frame()->statusBar()->currentMessage().isEmpty());
    QVERIFY(idle->isVisible());
  }

  // Only a command that can run says what it would do. Styles that let a
  // disabled item be highlighted (Windows) would otherwise show its prompt.
  void disabledMenuItemsShowNoPrompt_data() {
    QTest::addColumn<QString>("style");
    QTest::newRow("fusion") << QStringLiteral("Fusion");
    QTest::newRow("windows") << QStringLiteral("Windows");
  }
  void disabledMenuItemsShowNoPrompt() {
    QFETCH(QString, style);
    app = startProgram(folder->path());
    QVERIFY(app);
    const std::unique_ptr<QStyle> menuStyle(QStyleFactory::create(style));
    QVERIFY(menuStyle);
    QMenu* menu = frame()->fileMenu();
    menu->setStyle(menuStyle.get());
    const auto unstyle = qScopeGuard([menu] { menu->setStyle(nullptr); });
    frame()->menuBar()->setActiveAction(menu->menuAction());
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    const auto hover = [&](CommandId id) {
      QTest::mouseMove(menu, menu->actionGeometry(frame()->action(id)).center());
      return frame()->statusBar()->currentMessage();
    };
    QVERIFY(!frame()->action(IdDeleteDocument)->isEnabled());
    QCOMPARE(hover(IdNewMaterial), QStringLiteral("Создать новый материал"));
    QCOMPARE(hover(IdDeleteDocument), QString());
    QVERIFY(frame()->idleLabel()->isVisible());
    QCOMPARE(hover(IdRenameDocument), QString());
    QCOMPARE(hover(IdAppExit), QStringLiteral("Завершить работу с программой"));
    menu->close();
  }

  // The report is made in LibreOffice Calc, and its command says so.
  void reportCommandNamesTheOfficeItDrives() {
    fillSample();
    app = startProgram(folder->path());
    QVERIFY(app);
    app->openDocument(KindReceipt, app->storage(KindReceipt)->entries().begin()->first);
    QAction* report = frame()->action(IdReport);
    QVERIFY(report->isEnabled());
    report->showStatusText(frame());
    QCOMPARE(frame()->statusBar()->currentMessage(),
             QStringLiteral("Сгенерировать отчёт в формате LibreOffice Calc"));
    QCOMPARE(frame()->toolBar()->widgetForAction(report)->toolTip(), QStringLiteral("Отчёт"));
    for (const CommandInfo& info : commandTable())
      QVERIFY2(!QString::fromUtf8(info.prompt).contains("Excel") &&
                   !QString::fromUtf8(info.tooltip).contains("Excel"),
               info.prompt);
  }

  void toolbarHasItsButtonsInOrderEachWithItsOwnIcon() {
    app = startProgram(folder->path());
    QVERIFY(app);
    QList<QAction*> shown;
    QList<QImage> images;
    for (QAction* action : frame()->toolBar()->actions()) {
      shown << (action->isSeparator() ? nullptr : action);
      if (action->isSeparator())
        continue;
      // Drawn, not blank, at a small and a large size alike.
      for (int size : {16, 48}) {
        const QImage image = action->icon().pixmap(size, size).toImage();
        QCOMPARE(image.width(), size);
        int painted = 0;
        for (int y = 0; y < size; ++y)
          for (int x = 0; x < size; ++x)
            painted += qAlpha(image.pixel(x, y)) > 0;
        QVERIFY2(painted > size * size / 10, qPrintable(action->toolTip()));
        if (size == 16)
          images << image;
      }
    }
    QList<QAction*> expected;
    for (int id : toolbarLayout())
      expected << (id ? frame()->action(static_cast<CommandId>(id)) : nullptr);
    QCOMPARE(shown, expected);
    for (int i = 0; i < images.size(); ++i)
      for (int j = i + 1; j < images.size(); ++j)
        QVERIFY(images[i] != images[j]);
  }

  void firstRunGivesTheDefaultLayout() {
    app = startProgram(folder->path());
    QVERIFY(app);
    FolderPanel* panel = frame()->folderPanel();
    QCOMPARE(frame()->dockWidgetArea(panel), Qt::LeftDockWidgetArea);
    QVERIFY(!panel->isFloating());
    // 150 wide unless its tabs need more: they read whole at the first start,
    // with no room to spare beyond the panel's frame.
    const QTabBar* tabs = panel->tabs()->tabBar();
    const int needed = tabs->sizeHint().width();
    QVERIFY2(tabs->width() >= needed && tabs->tabRect(tabs->count() - 1).right() < tabs->width(),
             qPrintable(QStringLiteral("%1 for tabs of %2").arg(tabs->width()).arg(needed)));
    QVERIFY2(panel->width() >= 146 && panel->width() <= std::max(154, needed + 24),
             qPrintable(QStringLiteral("%1 for tabs of %2").arg(panel->width()).arg(needed)));
    QCOMPARE(frame()->toolBarArea(frame()->toolBar()), Qt::TopToolBarArea);
    QVERIFY(panel->isVisible() && frame()->toolBar()->isVisible() &&
            frame()->statusBar()->isVisible());
    for (CommandId id : {IdViewToolbar, IdViewStatusBar, IdViewFolderPanel})
      QVERIFY(frame()->action(id)->isChecked());
    QCOMPARE(panel->tabs()->count(), 3);
    QCOMPARE(panel->tabs()->tabText(0), QStringLiteral("Рецепты"));
    QCOMPARE(panel->tabs()->tabText(1), QStringLiteral("Материалы"));
    QCOMPARE(panel->tabs()->tabText(2), QStringLiteral("ГОСТ"));
  }

  void layoutSurvivesARestart() {
    app = startProgram(folder->path());
    QVERIFY(app);
    frame()->action(IdViewFolderPanel)->trigger();
    frame()->action(IdViewStatusBar)->trigger();
    frame()->addToolBar(Qt::LeftToolBarArea, frame()->toolBar());
    QVERIFY(!frame()->action(IdViewFolderPanel)->isChecked());
    exitProgram();

    restart();
    QVERIFY(frame()->folderPanel()->isHidden());
    QVERIFY(!frame()->action(IdViewFolderPanel)->isChecked());
    QVERIFY(frame()->statusBar()->isHidden());
    QVERIFY(!frame()->action(IdViewStatusBar)->isChecked());
    QCOMPARE(frame()->toolBarArea(frame()->toolBar()), Qt::LeftToolBarArea);

    // Shown again, moved to the right and widened: it comes back there.
    frame()->action(IdViewFolderPanel)->trigger();
    frame()->addDockWidget(Qt::RightDockWidgetArea, frame()->folderPanel());
    frame()->resizeDocks({frame()->folderPanel()}, {260}, Qt::Horizontal);
    QVERIFY(waitFor([this] { return qAbs(frame()->folderPanel()->width() - 260) <= 4; }));
    const int width = frame()->folderPanel()->width();
    exitProgram();

    restart();
    FolderPanel* panel = frame()->folderPanel();
    QVERIFY(panel->isVisible());
    QCOMPARE(frame()->dockWidgetArea(panel), Qt::RightDockWidgetArea);
    QVERIFY(waitFor([&] { return qAbs(panel->width() - width) <= 4; }));
    QCOMPARE(QSettings().value("view_state/-SCBar-123/sizeVertCX").toInt(), width);
  }

  void exitSavesMaterialsNormsReceiptsThenClosesTheWindows() {
    fillSample();
    app = startProgram(folder->path());
    QVERIFY(app);
    for (DocumentKind kind : {KindReceipt, KindMaterial, KindNorm})
      app->openDocument(kind, app->storage(kind)->entries().begin()->first);
    const DocRef material = app->storage(KindMaterial)->entries().begin()->second;
    QCOMPARE(frame()->documentWindows().size(), 3);
    // Each library changed, so the exit writes all three (one left alone stays as it is).
    for (DocumentKind kind : {KindMaterial, KindNorm, KindReceipt})
      app->storage(kind)->create("new");

    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(folder->path()).constData(), IN_MOVED_TO) >=
            0);
    int windowsWhenSaving = -1;
    connect(frame(), &MainWindow::closing, this,
            [&] { windowsWhenSaving = static_cast<int>(frame()->documentWindows().size()); });
    QVERIFY(material->openFrame());
    frame()->close();
    QCOMPARE(windowsWhenSaving, 0);
    QVERIFY(!material->openFrame());

    QStringList saved;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
      for (char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        saved << QString::fromLatin1(event->name);
        p += sizeof(inotify_event) + event->len;
      }
    ::close(watch);
    QCOMPARE(saved, QStringList({"materials.storage", "norms.storage", "receipts.storage"}));
    QVERIFY(!app->hasLibraries());
  }

  // Closing the program while a price or a tree label is still being typed
  // keeps what was typed, as if Enter had ended the edit.
  void exitKeepsAnEditStillOpen_data() {
    QTest::addColumn<bool>("inTree");
    QTest::newRow("grid cell") << false;
    QTest::newRow("tree label") << true;
  }
  void exitKeepsAnEditStillOpen() {
    QFETCH(bool, inTree);
    fillSample();
    app = startProgram(folder->path());
    QVERIFY(app);
    const std::string id = app->storage(KindMaterial)->entries().begin()->first;
    QWidget* editor = nullptr;
    if (inTree) {
      LibraryTree* tree = frame()->folderPanel()->tree(KindMaterial);
      frame()->folderPanel()->showTree(tree);
      tree->edit(tree->indexById(id));
      auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      QVERIFY(line);
      line->setText(QStringLiteral("Доломит"));
      editor = line;
    } else {
      app->openDocument(KindMaterial, id);
      Grid* grid = frame()->activeDocumentWindow()->gridView()->grid();
      grid->setFocus();
      grid->setFocusCell(2, 1);
      QTest::keyClick(grid->view(), Qt::Key_4, Qt::NoModifier);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_2, Qt::NoModifier);
      QVERIFY(grid->isEditing());
      editor = QApplication::focusWidget();
    }
    QVERIFY(editor && editor->isVisible());
    exitProgram();

    restart();
    const MaterialRef material = MaterialStorage::instance()->lookupTyped(id);
    QVERIFY(material);
    if (inTree)
      QCOMPARE(toQt(material->name()), QStringLiteral("Доломит"));
    else
      QCOMPARE(material->pricePerTonne(), 42.0);
  }

  // A save that fails at the exit replaces no library, names the one that
  // failed, and lets the user stay in the program with every edit.
  void aFailedExitSaveAsksAndReplacesNoLibrary() {
    fillSample();
    app = startProgram(folder->path());
    QVERIFY(app);
    const QByteArray materialsBefore = fileBytes(path("materials.storage"));
    const QByteArray receiptsBefore = fileBytes(path("receipts.storage"));
    make(*app->storage(KindMaterial), std::string(20000, 'x').c_str());
    make(*app->storage(KindReceipt), "Смесь Б");

    {
      // Files past 16 KiB cannot be written: the materials' new file is one.
      const FileSizeLimit limit(16384);
      QVERIFY(limit.set());
      Modal::answerNextBox(QMessageBox::Cancel);
      frame()->close();
    }

    QCOMPARE(Modal::shown().size(), 1);
    const Modal::Shown& box = Modal::shown().first();
    QCOMPARE(box.caption, QStringLiteral("Ошибка!"));
    QVERIFY2(box.text.contains(path("materials.storage")), qPrintable(box.text));
    QVERIFY(box.buttons.testFlag(QMessageBox::Retry) && box.buttons.testFlag(QMessageBox::Cancel));
    QVERIFY(frame()->isVisible() && app->hasLibraries());
    QCOMPARE(fileBytes(path("materials.storage")), materialsBefore);
    QCOMPARE(fileBytes(path("receipts.storage")), receiptsBefore);
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files).size(), 3);

    // With room again the same exit saves everything.
    exitProgram();
    QCOMPARE(Modal::shown().size(), 1);
    QVERIFY(fileBytes(path("materials.storage")).contains(std::string(20000, 'x').c_str()));
    QVERIFY(fileBytes(path("receipts.storage")).contains(cp1251("Смесь Б").c_str()));
  }

  // Without receipts nothing says whether a material or a norm is in use.
  void withoutReceiptsMaterialsAndNormsCannotBeDeleted() {
    fillSample();
    QFile::remove(path("receipts.storage"));
    QVERIFY(QDir(folder->path()).mkdir("receipts.storage"));
    app = startProgram(folder->path());
    QVERIFY(app);
    QVERIFY(Modal::shown().size() == 1);
    QVERIFY2(Modal::shown().first().text.contains(path("receipts.storage")),
             qPrintable(Modal::shown().first().text));
    Modal::clearShown();
    const int materials = app->storage(KindMaterial)->count();
    LibraryTree* tree = frame()->folderPanel()->tree(KindMaterial);
    frame()->folderPanel()->showTree(tree);
    const QModelIndex first = tree->model()->index(0, 0);
    QVERIFY(first.isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(first).center());
    QVERIFY(frame()->action(IdDeleteDocument)->isEnabled());
    Modal::answerNextBox(QMessageBox::Yes);
    frame()->action(IdDeleteDocument)->trigger();
    QCOMPARE(app->storage(KindMaterial)->count(), materials);
    QCOMPARE(Modal::shown().size(), 1);
    QVERIFY2(Modal::shown().first().text.contains("рецепты не загружены"),
             qPrintable(Modal::shown().first().text));
  }

  // A name as long as a field takes shows cut in a caption, not laid out whole.
  void aLongNameIsShownCutInTheWindowTitle() {
    fillSample();
    app = startProgram(folder->path());
    QVERIFY(app);
    const std::string id = make(*app->storage(KindMaterial), std::string(30000, 'x').c_str());
    app->openDocument(KindMaterial, id);
    QVERIFY(frame()->activeDocumentWindow());
    const QString title = frame()->activeDocumentWindow()->windowTitle();
    QVERIFY2(title.size() < 1100 && title.contains(QChar(0x2026)), qPrintable(title.left(40)));
  }

  // A pipe as a library would hang the first read: it is refused, by name.
  void aLibraryThatIsNoFileIsRefusedByName() {
    fillSample();
    QFile::remove(path("norms.storage"));
    QCOMPARE(::mkfifo(QFile::encodeName(path("norms.storage")).constData(), 0600), 0);
    app = startProgram(folder->path());
    QVERIFY(app);
    QCOMPARE(Modal::shown().size(), 1);
    const QString text = Modal::shown().first().text;
    QVERIFY2(text.contains(path("norms.storage")) && text.contains("не является обычным файлом"),
             qPrintable(text));
    QVERIFY(app->storage(KindMaterial));
  }

  void aLibraryHeldByAnotherCopyIsReportedAndNeverWritten() {
    fillSample();
    const QByteArray materialsBefore = fileBytes(path("materials.storage"));
    const QByteArray receiptsBefore = fileBytes(path("receipts.storage"));
    const QByteArray normsBefore = fileBytes(path("norms.storage"));
    {
      // What another running copy holds: the library locked, as the program locks its files.
      const int other = ::open(QFile::encodeName(path("materials.storage")).constData(), O_RDWR);
      QVERIFY(other >= 0 && ::flock(other, LOCK_EX | LOCK_NB) == 0);
      const auto release = qScopeGuard([other] { ::close(other); });
      app = startProgram(folder->path());
      QVERIFY(app);
      QCOMPARE(Modal::shown().size(), 1);
      const Modal::Shown& box = Modal::shown().first();
      QCOMPARE(box.caption, QStringLiteral("Ошибка!"));
      QVERIFY2(box.text.contains("другой запущенной копией"), qPrintable(box.text));
      // The system's words for a refused lock come after "because"; the box has none.
      QVERIFY2(!box.text.contains("because"), qPrintable(box.text));
      QVERIFY2(box.text.contains("Рецепты не загружены"), qPrintable(box.text));
      QVERIFY2(box.text.contains(path("materials.storage")), qPrintable(box.text));
      // One copy has all the libraries, the other none: the norms stay the other's too.
      for (DocumentKind kind : {KindMaterial, KindNorm, KindReceipt}) {
        QCOMPARE(frame()->folderPanel()->tree(kind)->shownCount(), 0);
        QVERIFY(!app->storage(kind));
      }
      // Nothing can be made in a library that is not ours.
      frame()->action(IdNewMaterial)->trigger();
      QVERIFY(frame()->documentWindows().isEmpty());
      exitProgram();
    }
    QCOMPARE(fileBytes(path("materials.storage")), materialsBefore);
    QCOMPARE(fileBytes(path("norms.storage")), normsBefore);
    QCOMPARE(fileBytes(path("receipts.storage")), receiptsBefore);
  }

  void dataLossIsShownOnceWithTheKeptCopy() {
    fillSample();
    QFile file(path("materials.storage"));
    QVERIFY(file.open(QIODevice::Append));
    file.write("garbage\nmaterial\n");
    file.close();
    app = startProgram(folder->path());
    QVERIFY(app);
    QCOMPARE(Modal::shown().size(), 1);
    const Modal::Shown& box = Modal::shown().first();
    QCOMPARE(box.caption, QStringLiteral("Внимание!"));
    const QStringList copies = QDir(folder->path()).entryList({"materials.storage.bak-*"});
    QCOMPARE(copies.size(), 1);
    QVERIFY2(box.text.contains(copies.first()), qPrintable(box.text));
    QCOMPARE(frame()->folderPanel()->tree(KindMaterial)->shownCount(), 3);
  }

  void terminationSignalsEndThroughTheNormalExit() {
    fillSample();
    app = startProgram(folder->path());
    QVERIFY(app);
    TerminationSignals termination;
    QVERIFY(termination.installed());
    connect(&termination, &TerminationSignals::received, app.get(), &KorvellApp::requestExit);
    make(*app->storage(KindMaterial), "Доломит");
    app->openDocument(KindMaterial, app->storage(KindMaterial)->entries().begin()->first);

    // A modal box is open when the signal comes: it is closed first.
    Modal::answerNext<QMessageBox>([](QMessageBox&) { ::raise(SIGTERM); }, Modal::Show::Visible);
    MessageBox::question(frame(), "?", "?");
    QVERIFY(waitFor([this] { return !app->hasLibraries(); }));
    QVERIFY(!frame()->isVisible());
    QVERIFY(fileBytes(path("materials.storage")).contains(cp1251("Доломит").c_str()));
  }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
