#include "ViewFixture.h"

#include "shell/Commands.h"
#include "documents/ReceiptGrid.h"
#include "Material.h"
#include "Norm.h"
#include "Receipt.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QToolBar>
#include <QUndoStack>

using namespace shell;
using namespace views;

// The menus, toolbar and keys as users know them, built from the command
// table, and commands reaching the window that is active at the moment.
class TestCommands : public QObject {
  Q_OBJECT

private:
  ProgramUnderTest program;

  MainWindow* frame() const { return program.app->mainWindow(); }
  // The table's command behind a menu item or button, or none for a stray one.
  const CommandInfo* commandOf(const QAction* action) const {
    for (const CommandInfo& info : commandTable())
      if (frame()->action(info.id) == action)
        return &info;
    return nullptr;
  }

  // The letter Alt or an open menu takes for a text: the one after a lone
  // '&' ("&&" shows an ampersand), in any case; none without one.
  static QChar mnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
      if (text[i] != QLatin1Char('&'))
        continue;
      if (text[i + 1] != QLatin1Char('&'))
        return text[i + 1].toLower();
      ++i;
    }
    return {};
  }
  // The texts of a menu's items, disabled ones too: the keyboard stops on them all the same.
  static QStringList shownTexts(const QList<QAction*>& items) {
    QStringList texts;
    for (const QAction* item : items)
      if (!item->isSeparator() && item->isVisible())
        texts << item->text();
    return texts;
  }
  // Each letter two items of one menu share, with the texts that share it.
  static QStringList sharedLetters(const QString& menuName, const QStringList& texts) {
    QHash<QChar, QString> taken;
    QStringList shared;
    for (const QString& text : texts) {
      const QChar letter = mnemonic(text);
      if (letter.isNull())
        continue;
      if (taken.contains(letter))
        shared << QStringLiteral("%1: %2 / %3").arg(menuName, taken[letter], text);
      else
        taken.insert(letter, text);
    }
    return shared;
  }
  // A step of the window's history whose name carries an ampersand of its own.
  static void changeDocument(DocumentWindow* window, double value) {
    const DocRef document = window->shownDocument();
    window->recordEdit(QStringLiteral("шаг & &Р"), [&] {
      if (auto* material = dynamic_cast<Material*>(document.get()))
        material->setPrice(value);
      else if (auto* norm = dynamic_cast<Norm*>(document.get()))
        norm->setUpper(0, 50 + value);
      else if (auto* receipt = dynamic_cast<Receipt*>(document.get()))
        receipt->setBitumen(value);
    });
  }
  // The folder panel's menu of a tree as a right click opens it; answers its
  // items' texts, read while it is open, and closes it.
  QStringList treeMenuTexts(DocumentKind kind) {
    LibraryTree* tree = frame()->folderPanel()->tree(kind);
    frame()->folderPanel()->showTree(tree);
    QStringList texts;
    QTimer reader;
    connect(&reader, &QTimer::timeout, &reader, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu)
        return;
      texts = shownTexts(menu->actions());
      menu->close();
    });
    reader.start(10);
    const QPoint at(5, 5);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &click);
    return texts;
  }

private slots:
  void initTestCase() { program.isolate(); }
  void init() { QVERIFY(program.start()); }
  void cleanup() { program.exit(); }

  void itemsInTheirOrder_data() {
    QTest::addColumn<int>("menu"); // CommandMenu::None for the toolbar
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("file") << int(CommandMenu::File)
                          << QStringList({"Новый &рецепт", "Новый &материал", "Новый &ГОСТ", "-",
                                          "&Переименовать документ", "&Удалить документ", "-",
                                          "&Сохранить график...", "Пе&чать графика...", "-",
                                          "Пере&оптимизировать рецепты...", "Сравнить ре&цепты...",
                                          "-", "&Импорт материалов...",
                                          "Экспорт &библиотеки в CSV...",
                                          "Экспорт &документа в CSV...", "-",
                                          "&Нормы из стандартов...",
                                          "Библиотеки на с&ервере...", "-", "&Выход"});
    QTest::newRow("edit") << int(CommandMenu::Edit)
                          << QStringList({"О&тменить", "&Повторить", "-", "&Добавить материал",
                                          "&Удалить материал", "-", "&Оптимизация состава",
                                          "&Создать отчёт", "Отчёт в &PDF...", "-", "Что &если...",
                                          "-", "&Анализ", "Цена и &близость", "Р&яд сит..."});
    QTest::newRow("view") << int(CommandMenu::View)
                          << QStringList({"Панель &инструментов", "&Строка состояния",
                                          "&Панель папок", "-", "&График в степени 0,45"});
    QTest::newRow("windows") << int(CommandMenu::Windows)
                             << QStringList({"&Каскад", "&Мозаика", "&Упорядочить значки"});
    QTest::newRow("help") << int(CommandMenu::Help) << QStringList({"&О программе..."});
    QTest::newRow("toolbar") << int(CommandMenu::None)
                             << QStringList({"Новый рецепт", "Новый материал", "Новый ГОСТ", "-",
                                             "Удалить", "-", "Добавить материал",
                                             "Удалить материал", "-", "Оптимизация", "-", "Отчёт",
                                             "-", "О программе", "-", "Отменить", "Повторить", "-",
                                             "Анализ", "Цена и близость"});
  }
  // Every item is the table's own action, in the order users know.
  void itemsInTheirOrder() {
    QFETCH(int, menu);
    QFETCH(QStringList, texts);
    const auto which = static_cast<CommandMenu>(menu);
    const QWidget* bar = which == CommandMenu::None ? static_cast<QWidget*>(frame()->toolBar())
                                                    : frame()->menu(which);
    QStringList shown;
    for (const QAction* action : bar->actions()) {
      if (action->isSeparator()) {
        shown << QStringLiteral("-");
        continue;
      }
      QVERIFY2(commandOf(action), qPrintable(action->text()));
      shown << (which == CommandMenu::None ? action->toolTip() : action->text());
    }
    QCOMPARE(shown, texts);
  }

  // No two items of a menu share a letter, in every state of the window: a
  // shared one makes the key stop on the first item, or cycle between them.
  void menusGiveEachItemItsOwnLetter_data() {
    QTest::addColumn<int>("window"); // the kind of the active document's window
    QTest::addColumn<int>("tree");   // KindNone for the menu bar, else that tree's menu
    QTest::addColumn<int>("treeItems");
    QTest::newRow("no window") << int(KindNone) << int(KindNone) << 0;
    QTest::newRow("material window") << int(KindMaterial) << int(KindNone) << 0;
    QTest::newRow("norm window") << int(KindNorm) << int(KindNone) << 0;
    QTest::newRow("receipt window") << int(KindReceipt) << int(KindNone) << 0;
    QTest::newRow("receipts tree") << int(KindNone) << int(KindReceipt) << 2;
    QTest::newRow("materials tree") << int(KindNone) << int(KindMaterial) << 1;
    QTest::newRow("norms tree") << int(KindNone) << int(KindNorm) << 0;
  }
  void menusGiveEachItemItsOwnLetter() {
    QFETCH(int, window);
    QFETCH(int, tree);
    QFETCH(int, treeItems);
    for (DocumentKind kind : {KindMaterial, KindNorm, KindReceipt})
      make(*program.app->storage(kind), "Документ");
    if (tree != KindNone) {
      const QStringList texts = treeMenuTexts(static_cast<DocumentKind>(tree));
      QCOMPARE(texts.size(), treeItems);
      const QStringList shared = sharedLetters(QStringLiteral("tree"), texts);
      QVERIFY2(shared.isEmpty(), qPrintable(shared.join(QStringLiteral("; "))));
      return;
    }
    if (window != KindNone) {
      // Two windows, so the window list has entries; the steps give undo and redo their texts.
      if (window == KindNorm)
        newNormsOnDefaultSeries(2);
      program.app->openDocument(static_cast<DocumentKind>(window), std::string());
      program.app->openDocument(static_cast<DocumentKind>(window), std::string());
      DocumentWindow* active = frame()->activeDocumentWindow();
      QVERIFY(active);
      changeDocument(active, 1);
      changeDocument(active, 2);
      program.app->history()->undo();
      QVERIFY(frame()->action(IdUndo)->isEnabled() && frame()->action(IdRedo)->isEnabled());
    }
    QStringList shared =
        sharedLetters(QStringLiteral("bar"), shownTexts(frame()->menuBar()->actions()));
    for (QMenu* menu : frame()->shownMenus()) {
      emit menu->aboutToShow();
      shared << sharedLetters(menu->title(), shownTexts(menu->actions()));
    }
    QVERIFY2(shared.isEmpty(), qPrintable(shared.join(QStringLiteral("; "))));
  }

  // The keys and check marks users know, and none elsewhere.
  // Menus, the toolbar and the settings find a command by its number: two
  // entries with one number would show one command in the other's place.
  void everyCommandHasItsOwnNumber() {
    QSet<int> seen;
    for (const CommandInfo& info : commandTable()) {
      QVERIFY2(!seen.contains(info.id), qPrintable(QString::number(info.id)));
      seen.insert(info.id);
    }
  }

  void keysAndCheckMarks() {
    const QHash<CommandId, QKeySequence> keys = {
        {IdAppExit, QKeySequence(Qt::ALT | Qt::Key_F4)},
        {IdNextPane, QKeySequence(Qt::Key_F6)},
        {IdPrevPane, QKeySequence(Qt::SHIFT | Qt::Key_F6)},
        {IdUndo, QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {IdRedo, QKeySequence(Qt::CTRL | Qt::Key_Y)},
        {IdFindDocument, QKeySequence(Qt::CTRL | Qt::Key_F)},
    };
    const QList<CommandId> checkable = {IdViewToolbar, IdViewStatusBar, IdViewFolderPanel,
                                        IdAnalysisPanel, IdPowerScale};
    for (const CommandInfo& info : commandTable()) {
      const QAction* action = frame()->action(info.id);
      QVERIFY2(action, info.tooltip);
      QCOMPARE(action->shortcut(), keys.value(info.id));
      if (info.id == IdRedo)
        QCOMPARE(action->shortcuts().value(1), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
      QCOMPARE(action->isCheckable(), checkable.contains(info.id));
    }
  }

  // With two receipts open, a receipt command follows the active window:
  // its enabling and its work are that window's, never the other's.
  void receiptCommandsFollowTheActiveWindow() {
    MaterialStorage& materials = *MaterialStorage::instance();
    ReceiptStorage& receipts = *ReceiptStorage::instance();
    const std::string sand = make(materials, "Песок");
    const std::string first = make(receipts, "Первая");
    const std::string second = make(receipts, "Вторая");
    for (const std::string& id : {first, second})
      receipts.lookupTyped(id)->addMaterial(sand);
    ReceiptGrid* firstView = openView<ReceiptGrid>(*program.app, KindReceipt, first);
    QVERIFY(firstView);
    firstView->grid()->setFocusCell(ReceiptGrid::FirstEntryRow, 1);
    ReceiptGrid* secondView = openView<ReceiptGrid>(*program.app, KindReceipt, second);
    QVERIFY(secondView && secondView != firstView);
    QAction* remove = frame()->action(IdRemoveMaterial);
    QVERIFY(!remove->isEnabled());

    frame()->activateDocumentWindow(firstView->ownerWindow());
    QVERIFY(remove->isEnabled());
    remove->trigger();
    QCOMPARE(receipts.lookupTyped(first)->entryCount(), 0);
    QCOMPARE(receipts.lookupTyped(second)->entryCount(), 1);
  }
};

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
