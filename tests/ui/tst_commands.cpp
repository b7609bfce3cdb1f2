#include "ViewFixture.h"

#include "Commands.h"
#include "CReceiptView.h"
#include "Material.h"
#include "Receipt.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <QToolBar>

using namespace shell;
using namespace views;

// The menus, toolbar and keys as users know them, built from the command
// table, and commands reaching the window that is active at the moment.
class TestCommands : public QObject {
  Q_OBJECT

private:
  ProgramUnderTest program;

  CMainFrame* frame() const { return program.app->mainFrame(); }
  // The table's command behind a menu item or button, or none for a stray one.
  const CommandInfo* commandOf(const QAction* action) const {
    for (const CommandInfo& info : commandTable())
      if (frame()->action(info.id) == action)
        return &info;
    return nullptr;
  }

private slots:
  void initTestCase() { program.isolate(); }
  void init() { QVERIFY(program.start()); }
  void cleanup() { program.exit(); }

  void itemsInTheirOrder_data() {
    QTest::addColumn<int>("menu"); // CommandMenu::None for the toolbar
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("file") << int(CommandMenu::File)
                          << QStringList({"Новый &рецепт", "Новаый &материал", "Новый &ГОСТ", "-",
                                          "&Переименовать документ", "&Удалить документ", "-",
                                          "&Выход", "-", "&Сохранить график...",
                                          "Пе&чать графика...", "-",
                                          "Пере&оптимизировать рецепты...", "Сравнить ре&цепты...",
                                          "-", "&Импорт материалов…", "Экспорт &библиотеки в CSV…",
                                          "Экспорт &документа в CSV…"});
    QTest::newRow("edit") << int(CommandMenu::Edit)
                          << QStringList({"&Отменить", "&Повторить", "-", "&Добавить материал",
                                          "&Удалить материал", "-", "&Оптимизация состава",
                                          "&Создать отчёт", "Отчёт в &PDF…", "-", "Что &если...",
                                          "-", "&Анализ"});
    QTest::newRow("view") << int(CommandMenu::View)
                          << QStringList(
                                 {"Панель &инструментов", "&Строка состояния", "&Панель папок"});
    QTest::newRow("windows") << int(CommandMenu::Windows)
                             << QStringList({"&Каскад", "&Мозаика", "&Упорядочить значки"});
    QTest::newRow("help") << int(CommandMenu::Help) << QStringList({"&О программе..."});
    QTest::newRow("toolbar") << int(CommandMenu::None)
                             << QStringList({"Новый рецепт", "Новый материал", "Новый ГОСТ", "-",
                                             "Удалить", "-", "Добавить материал",
                                             "Удалить материал", "-", "Оптимизация", "-", "Отчёт",
                                             "-", "О программе", "-", "Отменить", "Повторить", "-",
                                             "Анализ"});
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
                                        IdAnalysisPanel};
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
    CReceiptView* firstView = openView<CReceiptView>(*program.app, KindReceipt, first);
    QVERIFY(firstView);
    firstView->grid()->setFocusCell(CReceiptView::FirstEntryRow, 1);
    CReceiptView* secondView = openView<CReceiptView>(*program.app, KindReceipt, second);
    QVERIFY(secondView && secondView != firstView);
    QAction* remove = frame()->action(IdRemoveMaterial);
    QVERIFY(!remove->isEnabled());

    frame()->activateChildFrame(firstView->ownerFrame());
    QVERIFY(remove->isEnabled());
    remove->trigger();
    QCOMPARE(receipts.lookupTyped(first)->entryCount(), 0);
    QCOMPARE(receipts.lookupTyped(second)->entryCount(), 1);
  }
};

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
