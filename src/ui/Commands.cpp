#include "Commands.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The texts are the program's own, typing slips included, as users know them.
const CommandInfo Table[] = {
    {IdNewReceipt, "Новый &рецепт", "Создать новый рецепт", "Новый рецепт", {}},
    {IdNewMaterial, "Новаый &материал", "Создать новый материал", "Новый материал", {}},
    {IdNewNorm, "Новый &ГОСТ", "Создать новый ГОСТ", "Новый ГОСТ", {}},
    {IdRenameDocument,
     "&Переименовать документ",
     "Переименовать выбранный документ",
     "Переименовать",
     {}},
    {IdDeleteDocument, "&Удалить документ", "Удалить выбраный документ", "Удалить", {}},
    {IdOpenDocument, "", "Открыть выбраный документ", "Открыть", {}},
    {IdAppExit, "&Выход", "Завершить работу с программой", "Выход", Qt::ALT | Qt::Key_F4},
    {IdViewToolbar,
     "Панель &инструментов",
     "Показать или скрыть панель инструменитов",
     "Панель инструментов",
     {}},
    {IdViewStatusBar,
     "&Строка состояния",
     "Показать или скрыть строку состояния",
     "Строка состояния",
     {}},
    {IdViewFolderPanel, "&Панель папок", "Показать или скрыть панель папки", "Папки", {}},
    {IdAddMaterial,
     "&Добавить материал",
     "Добавить материал в активный рецепт",
     "Добавить материал",
     {}},
    {IdRemoveMaterial,
     "&Удалить материал",
     "Удалить активный материал из рецепта",
     "Удалить материал",
     {}},
    {IdOptimize, "&Оптимизация состава", "Оптимизировать состав смеси", "Оптимизация", {}},
    {IdReport, "&Создать отчёт", "Сгенерировать отчёт в формате LibreOffice Calc", "Отчёт", {}},
    {IdWindowCascade, "&Каскад", "Уложить окна каскадом", "Каскад", {}},
    {IdWindowTile, "&Мозаика", "Уложить окна мозаикой", "Мозаика", {}},
    {IdWindowArrange, "&Упорядочить значки", "Упорядочить значки", "Упорядочить значки", {}},
    {IdAppAbout,
     "&О программе...",
     "Показать информацию о версии программы и авторских правах",
     "О программе",
     {}},
    {IdNextPane, "", "Переключиться на следующее окно", "Следующее", Qt::Key_F6},
    {IdPrevPane, "", "Переключиться на предидущее окно", "Предидущее", Qt::SHIFT | Qt::Key_F6},
};

const int Toolbar[] = {IdNewReceipt,
                       IdNewMaterial,
                       IdNewNorm,
                       0,
                       IdDeleteDocument,
                       0,
                       IdAddMaterial,
                       IdRemoveMaterial,
                       0,
                       IdOptimize,
                       0,
                       IdReport,
                       0,
                       IdAppAbout};

} // namespace

std::span<const CommandInfo> commandTable() { return Table; }

const CommandInfo& commandInfo(CommandId id) {
  const auto it = std::find_if(std::begin(Table), std::end(Table),
                               [id](const CommandInfo& info) { return info.id == id; });
  if (it == std::end(Table))
    throw std::logic_error("unknown command");
  return *it;
}

std::span<const int> toolbarLayout() { return Toolbar; }
