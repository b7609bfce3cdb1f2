#include "shell/Commands.h"

#include "shell/CommandHandlers.h"
#include "shell/KorvellApp.h"
#include "documents/DocumentWindow.h"
#include "shell/MainWindow.h"
#include "documents/NormGrid.h"
#include "documents/ReceiptGrid.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

using CommandHandlers::handledBy;
using CommandHandlers::handledWithText;

namespace {

constexpr std::nullopt_t NoIcon = std::nullopt;

// The texts are the program's own, as users know them; the prompts keep their typing slips.
const CommandInfo Table[] = {
    {.id = IdNewReceipt,
     .menuText = "Новый &рецепт",
     .prompt = "Создать новый рецепт",
     .tooltip = "Новый рецепт",
     .icon = DrawnIcon::NewReceipt,
     .handler = handledBy<&KorvellApp::newDocument<KindReceipt>, &KorvellApp::canCreateDocument>(),
     .menu = CommandMenu::File,
     .onToolbar = true,
     .changesDocuments = true},
    {.id = IdNewMaterial,
     .menuText = "Новый &материал",
     .prompt = "Создать новый материал",
     .tooltip = "Новый материал",
     .icon = DrawnIcon::NewMaterial,
     .handler = handledBy<&KorvellApp::newDocument<KindMaterial>, &KorvellApp::canCreateDocument>(),
     .menu = CommandMenu::File,
     .onToolbar = true,
     .changesDocuments = true},
    {.id = IdNewNorm,
     .menuText = "Новый &ГОСТ",
     .prompt = "Создать новый ГОСТ",
     .tooltip = "Новый ГОСТ",
     .icon = DrawnIcon::NewNorm,
     .handler = handledBy<&KorvellApp::newDocument<KindNorm>, &KorvellApp::canCreateDocument>(),
     .menu = CommandMenu::File,
     .onToolbar = true,
     .changesDocuments = true},
    {.id = IdRenameDocument,
     .menuText = "&Переименовать документ",
     .prompt = "Переименовать выбранный документ",
     .tooltip = "Переименовать",
     .icon = NoIcon,
     .handler = handledBy<&KorvellApp::renameDocument, &KorvellApp::hasDocumentTarget>(),
     .menu = CommandMenu::File,
     .menuGroupStart = true,
     .changesDocuments = true},
    {.id = IdDeleteDocument,
     .menuText = "&Удалить документ",
     .prompt = "Удалить выбраный документ",
     .tooltip = "Удалить",
     .icon = DrawnIcon::Delete,
     .handler = handledBy<&KorvellApp::deleteDocument, &KorvellApp::hasDocumentTarget>(),
     .menu = CommandMenu::File,
     .onToolbar = true,
     .toolbarGroupStart = true,
     .changesDocuments = true},
    // No menu item: the folder panel opens a document itself, on Enter or a double-click.
    {.id = IdOpenDocument,
     .menuText = "",
     .prompt = "Открыть выбраный документ",
     .tooltip = "Открыть",
     .icon = NoIcon,
     .handler = handledBy<&KorvellApp::openSelected, &KorvellApp::hasSelection>()},
    {.id = IdAppExit,
     .menuText = "&Выход",
     .prompt = "Завершить работу с программой",
     .tooltip = "Выход",
     .icon = NoIcon,
     .handler = handledBy<&MainWindow::exitProgram>(),
     .key = Qt::ALT | Qt::Key_F4,
     .menu = CommandMenu::File,
     .menuLast = true},
    {.id = IdViewToolbar,
     .menuText = "Панель &инструментов",
     .prompt = "Показать или скрыть панель инструменитов",
     .tooltip = "Панель инструментов",
     .icon = NoIcon,
     .handler = handledBy<&MainWindow::toggleToolBar, nullptr, &MainWindow::toolBarShown>(),
     .menu = CommandMenu::View},
    {.id = IdViewStatusBar,
     .menuText = "&Строка состояния",
     .prompt = "Показать или скрыть строку состояния",
     .tooltip = "Строка состояния",
     .icon = NoIcon,
     .handler = handledBy<&MainWindow::toggleStatusBar, nullptr, &MainWindow::statusBarShown>(),
     .menu = CommandMenu::View},
    {.id = IdViewFolderPanel,
     .menuText = "&Панель папок",
     .prompt = "Показать или скрыть панель папки",
     .tooltip = "Папки",
     .icon = NoIcon,
     .handler = handledBy<&MainWindow::toggleFolderPanel, nullptr, &MainWindow::folderPanelShown>(),
     .menu = CommandMenu::View},
    {.id = IdAddMaterial,
     .menuText = "&Добавить материал",
     .prompt = "Добавить материал в активный рецепт",
     .tooltip = "Добавить материал",
     .icon = DrawnIcon::AddMaterial,
     .handler = handledBy<&ReceiptGrid::addMaterial>(),
     .menu = CommandMenu::Edit,
     .onToolbar = true,
     .toolbarGroupStart = true,
     .changesDocuments = true},
    {.id = IdRemoveMaterial,
     .menuText = "&Удалить материал",
     .prompt = "Удалить активный материал из рецепта",
     .tooltip = "Удалить материал",
     .icon = DrawnIcon::RemoveMaterial,
     .handler = handledBy<&ReceiptGrid::removeSelectedMaterial, &ReceiptGrid::hasSelectedEntry>(),
     .menu = CommandMenu::Edit,
     .onToolbar = true,
     .changesDocuments = true},
    {.id = IdOptimize,
     .menuText = "&Оптимизация состава",
     .prompt = "Оптимизировать состав смеси",
     .tooltip = "Оптимизация",
     .icon = DrawnIcon::Optimize,
     .handler = handledBy<&ReceiptGrid::optimize>(),
     .menu = CommandMenu::Edit,
     .menuGroupStart = true,
     .onToolbar = true,
     .toolbarGroupStart = true,
     .changesDocuments = true},
    {.id = IdReport,
     .menuText = "&Создать отчёт",
     .prompt = "Сгенерировать отчёт в формате LibreOffice Calc",
     .tooltip = "Отчёт",
     .icon = DrawnIcon::Report,
     .handler = handledBy<&ReceiptGrid::writeReport>(),
     .menu = CommandMenu::Edit,
     .onToolbar = true,
     .toolbarGroupStart = true},
    // The same report with no office window left: a file to send or print.
    {.id = IdPdfReport,
     .menuText = "Отчёт в &PDF...",
     .prompt = "Сохранить отчёт в файл PDF, не открывая LibreOffice Calc",
     .tooltip = "Отчёт в PDF",
     .icon = NoIcon,
     .handler = handledBy<&ReceiptGrid::writePdfReport>(),
     .menu = CommandMenu::Edit},
    {.id = IdWindowCascade,
     .menuText = "&Каскад",
     .prompt = "Уложить окна каскадом",
     .tooltip = "Каскад",
     .icon = NoIcon,
     .handler = handledBy<&MainWindow::cascadeWindows, &MainWindow::hasDocumentWindows>(),
     .menu = CommandMenu::Windows},
    {.id = IdWindowTile,
     .menuText = "&Мозаика",
     .prompt = "Уложить окна мозаикой",
     .tooltip = "Мозаика",
     .icon = NoIcon,
     .handler = handledBy<&MainWindow::tileWindows, &MainWindow::hasDocumentWindows>(),
     .menu = CommandMenu::Windows},
    {.id = IdWindowArrange,
     .menuText = "&Упорядочить значки",
     .prompt = "Упорядочить значки",
     .tooltip = "Упорядочить значки",
     .icon = NoIcon,
     .handler = handledBy<&MainWindow::arrangeIcons, &MainWindow::hasDocumentWindows>(),
     .menu = CommandMenu::Windows},
    {.id = IdAppAbout,
     .menuText = "&О программе...",
     .prompt = "Показать информацию о версии программы и авторских правах",
     .tooltip = "О программе",
     .icon = DrawnIcon::About,
     .handler = handledBy<&KorvellApp::showAbout>(),
     .menu = CommandMenu::Help,
     .onToolbar = true,
     .toolbarGroupStart = true},
    // Keys only: they work from anywhere in the window.
    {.id = IdNextPane,
     .menuText = "",
     .prompt = "Переключиться на следующее окно",
     .tooltip = "Следующее",
     .icon = NoIcon,
     .handler = handledBy<&MainWindow::activateNextWindow, &MainWindow::hasDocumentWindows>(),
     .key = Qt::Key_F6},
    {.id = IdPrevPane,
     .menuText = "",
     .prompt = "Переключиться на предидущее окно",
     .tooltip = "Предидущее",
     .icon = NoIcon,
     .handler = handledBy<&MainWindow::activatePreviousWindow, &MainWindow::hasDocumentWindows>(),
     .key = Qt::SHIFT | Qt::Key_F6},
    // The program's one history, the same from every window and the panel.
    {.id = IdUndo,
     // Its own letter: О is the optimisation's in a receipt's edit menu.
     .menuText = "О&тменить",
     .prompt = "Отменить последнее изменение",
     .tooltip = "Отменить",
     .icon = DrawnIcon::Undo,
     .handler = handledWithText<&MainWindow::undo, &MainWindow::canUndo, &MainWindow::undoText>(),
     .key = Qt::CTRL | Qt::Key_Z,
     .menu = CommandMenu::Edit,
     .menuFirst = true,
     .inEveryWindow = true,
     .onToolbar = true,
     .toolbarGroupStart = true,
     .changesDocuments = true},
    {.id = IdRedo,
     .menuText = "&Повторить",
     .prompt = "Повторить отменённое изменение",
     .tooltip = "Повторить",
     .icon = DrawnIcon::Redo,
     .handler = handledWithText<&MainWindow::redo, &MainWindow::canRedo, &MainWindow::redoText>(),
     .key = Qt::CTRL | Qt::Key_Y,
     .alternateKey = Qt::CTRL | Qt::SHIFT | Qt::Key_Z,
     .menu = CommandMenu::Edit,
     .menuFirst = true,
     .inEveryWindow = true,
     .onToolbar = true,
     .changesDocuments = true},
    {.id = IdFindDocument,
     .menuText = "",
     .prompt = "Найти документ по части имени",
     .tooltip = "Найти",
     .icon = NoIcon,
     .handler = handledBy<&MainWindow::findDocument>(),
     .key = Qt::CTRL | Qt::Key_F},
    // The graph of the active document window, as a picture file and on paper.
    {.id = IdSaveGraph,
     .menuText = "&Сохранить график...",
     .prompt = "Сохранить график активного окна в файл PNG или SVG",
     .tooltip = "Сохранить график",
     .icon = NoIcon,
     .handler = handledBy<&DocumentWindow::saveGraph, &DocumentWindow::hasGraph>(),
     .menu = CommandMenu::File,
     .menuGroupStart = true},
    {.id = IdPrintGraph,
     .menuText = "Пе&чать графика...",
     .prompt = "Напечатать график активного окна",
     .tooltip = "Печать графика",
     .icon = NoIcon,
     .handler = handledBy<&DocumentWindow::printGraph, &DocumentWindow::hasGraph>(),
     .menu = CommandMenu::File},
    // A new price list, tried on copies of every receipt before anything changes.
    {.id = IdWhatIf,
     .menuText = "Что &если...",
     .prompt = "Пересчитать рецепты с новой ценой или зерновым составом материала",
     .tooltip = "Что если",
     .icon = NoIcon,
     .handler = handledBy<&KorvellApp::whatIf, &KorvellApp::canWhatIf>(),
     .menu = CommandMenu::Edit,
     .menuGroupStart = true,
     .inEveryWindow = true,
     .changesDocuments = true},
    {.id = IdReoptimize,
     .menuText = "Пере&оптимизировать рецепты...",
     .prompt = "Оптимизировать состав всех рецептов или выбранного",
     .tooltip = "Переоптимизировать рецепты",
     .icon = NoIcon,
     .handler = handledBy<&KorvellApp::reoptimizeReceipts, &KorvellApp::hasReceipts>(),
     .menu = CommandMenu::File,
     .menuGroupStart = true,
     .changesDocuments = true},
    {.id = IdCompareReceipts,
     .menuText = "Сравнить ре&цепты...",
     .prompt = "Показать от двух до четырёх рецептов на одном графике и в одной таблице",
     .tooltip = "Сравнить рецепты",
     .icon = NoIcon,
     .handler = handledBy<&KorvellApp::compareReceipts, &KorvellApp::canCompareReceipts>(),
     .menu = CommandMenu::File},
    // Tables in and out: materials from CSV, ODS or XLSX; any library or document to CSV.
    {.id = IdImportMaterials,
     .menuText = "&Импорт материалов...",
     .prompt = "Добавить в библиотеку материалы из таблицы CSV, ODS или XLSX",
     .tooltip = "Импорт материалов",
     .icon = NoIcon,
     .handler = handledBy<&KorvellApp::importMaterials, &KorvellApp::canImportMaterials>(),
     .menu = CommandMenu::File,
     .menuGroupStart = true,
     .changesDocuments = true},
    {.id = IdExportLibrary,
     .menuText = "Экспорт &библиотеки в CSV...",
     .prompt = "Записать все документы библиотеки открытой вкладки в файл CSV",
     .tooltip = "Экспорт библиотеки",
     .icon = NoIcon,
     .handler = handledBy<&KorvellApp::exportLibrary, &KorvellApp::canExportLibrary>(),
     .menu = CommandMenu::File},
    {.id = IdExportSelected,
     .menuText = "Экспорт &документа в CSV...",
     .prompt = "Записать выбранный документ в файл CSV",
     .tooltip = "Экспорт документа",
     .icon = NoIcon,
     .handler = handledBy<&KorvellApp::exportDocument, &KorvellApp::hasDocumentTarget>(),
     .menu = CommandMenu::File},
    // The norms the standards tabulate, from the data file installed with the program.
    {.id = IdStandardNorms,
     .menuText = "&Нормы из стандартов...",
     .prompt = "Добавить в библиотеку нормы из таблиц стандартов",
     .tooltip = "Нормы из стандартов",
     .icon = NoIcon,
     .handler = handledBy<&KorvellApp::addStandardNorms, &KorvellApp::canAddStandardNorms>(),
     .menu = CommandMenu::File,
     .menuGroupStart = true,
     .changesDocuments = true},
    // Where the libraries live: a PostgreSQL server, or the program folder's files.
    {.id = IdDatabase,
     .menuText = "Библиотеки на с&ервере...",
     .prompt = "Открыть библиотеки из базы PostgreSQL или вернуться к файлам программы",
     .tooltip = "Библиотеки на сервере",
     .icon = NoIcon,
     .handler = handledBy<&KorvellApp::chooseDatabase>(),
     .menu = CommandMenu::File},
    // Last but one in the table, so its button comes after every other but the
    // price window's on the toolbar.
    {.id = IdAnalysisPanel,
     .menuText = "&Анализ",
     .prompt = "Показать или скрыть анализ состава рецепта",
     .tooltip = "Анализ",
     .icon = DrawnIcon::Analysis,
     .handler =
         handledBy<&MainWindow::toggleAnalysisPanel, nullptr, &MainWindow::analysisPanelShown>(),
     .menu = CommandMenu::Edit,
     .menuGroupStart = true,
     .onToolbar = true,
     .toolbarGroupStart = true},
    // The receipt's optimum cost against its form factor, in a window of its own;
    // its button follows the analysis's, the existing buttons keep their places.
    {.id = IdTradeoff,
     .menuText = "Цена и &близость",
     .prompt = "Показать стоимость оптимума рецепта в зависимости от формфактора",
     .tooltip = "Цена и близость",
     .icon = DrawnIcon::Tradeoff,
     .handler = handledBy<&ReceiptGrid::showTradeoff>(),
     .menu = CommandMenu::Edit,
     .onToolbar = true,
     .changesDocuments = true},
    // The active window's graph on its second scale; the graph's context menu holds it too.
    {.id = IdPowerScale,
     .menuText = "&График в степени 0,45",
     .prompt = "Показать график активного окна по размеру сит в степени 0,45",
     .tooltip = "График в степени 0,45",
     .icon = NoIcon,
     .handler = handledBy<&DocumentWindow::togglePowerScale, &DocumentWindow::hasGraph,
                          &DocumentWindow::powerScaleShown>(),
     .menu = CommandMenu::View,
     .menuGroupStart = true},
    // A norm's sieve series, last in "Правка": the standards' by name or typed sizes.
    {.id = IdSieveSeries,
     .menuText = "Р&яд сит...",
     .prompt = "Выбрать ряд сит, на котором задан ГОСТ",
     .tooltip = "Ряд сит",
     .icon = NoIcon,
     .handler = handledBy<&NormGrid::chooseSieves>(),
     .menu = CommandMenu::Edit,
     .changesDocuments = true},
};

// Separators go between groups only, never before a bar's first item.
template <class Shown, class StartsGroup>
std::vector<int> layoutOf(Shown shown, StartsGroup startsGroup) {
  std::vector<int> ids;
  for (const CommandInfo& info : Table) {
    if (!shown(info))
      continue;
    if (startsGroup(info) && !ids.empty())
      ids.push_back(0);
    ids.push_back(info.id);
  }
  return ids;
}

const MenuInfo Menus[] = {
    {CommandMenu::File, "&Файл"},    {CommandMenu::Edit, "П&равка"}, {CommandMenu::View, "&Вид"},
    {CommandMenu::Windows, "&Окна"}, {CommandMenu::Help, "&Помощь"},
};

} // namespace

std::span<const CommandInfo> commandTable() { return Table; }

bool commandEnabled(const CommandInfo& info, const CommandTargets& targets) {
  return !(info.changesDocuments && targets.librariesReadOnly) && info.handler.enabled(targets);
}

const CommandInfo& commandInfo(CommandId id) {
  const auto it = std::find_if(std::begin(Table), std::end(Table),
                               [id](const CommandInfo& info) { return info.id == id; });
  if (it == std::end(Table))
    throw std::logic_error("unknown command");
  return *it;
}

std::span<const MenuInfo> menuTable() { return Menus; }

std::vector<int> menuLayout(CommandMenu menu, bool receiptItems) {
  const auto in = [menu, receiptItems](const CommandInfo& info) {
    return info.menu == menu && (receiptItems || info.inEveryWindow);
  };
  const auto startsGroup = [](const CommandInfo& info) { return info.menuGroupStart; };
  const auto part = [&](auto where) {
    return layoutOf([&](const CommandInfo& info) { return in(info) && where(info); }, startsGroup);
  };
  std::vector<int> ids;
  for (const std::vector<int>& group :
       {part([](const CommandInfo& info) { return info.menuFirst; }),
        part([](const CommandInfo& info) { return !info.menuFirst && !info.menuLast; }),
        part([](const CommandInfo& info) { return info.menuLast; })}) {
    if (!ids.empty() && !group.empty())
      ids.push_back(0);
    ids.insert(ids.end(), group.begin(), group.end());
  }
  return ids;
}

std::span<const int> toolbarLayout() {
  static const std::vector<int> layout =
      layoutOf([](const CommandInfo& info) { return info.onToolbar; },
               [](const CommandInfo& info) { return info.toolbarGroupStart; });
  return layout;
}
