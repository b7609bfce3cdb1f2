#include "ImportMessages.h"

#include "NumberText.h"

#include <algorithm>

namespace {

// "%1"-free formatting: the texts are short and each names its pieces once.
std::string quoted(const std::string& text) { return "«" + text + "»"; }

std::string reasonText(const RowRefusal& refusal, const std::string& column, TableLayout layout) {
  const std::string& text = refusal.text;
  // A field of a material in columns is a row of the file.
  const std::string where =
      (layout == TableLayout::Rows ? "в столбце " : "в строке ") + quoted(column);
  using R = RowRefusal::Reason;
  switch (refusal.reason) {
  case R::NoName:
    return "нет наименования";
  case R::NameLineBreak:
    return "наименование содержит перевод строки";
  case R::NameNotCp1251:
    return "наименование " + quoted(text) + " содержит знаки, которых нет в кодировке windows-1251";
  case R::NotANumber:
    return where + " не число: " + quoted(text);
  case R::Negative:
    return where + " отрицательное число " + text;
  case R::PassingRange:
    return where + " проход " + text + " вне пределов от 0 до 100";
  case R::PassingFalls:
    return where + " проход " + text + " больше, чем на более крупном сите";
  case R::ResiduesOver:
    return "сумма остатков больше 100 (" + where.substr(2) + ")";
  case R::NotAFlag:
    return where + " не «да» и не «нет»: " + quoted(text);
  case R::NoValue:
    return where + " формула без значения" + (text.empty() ? std::string() : ": " + text);
  case R::SieveGap:
    return where + " нет значения, хотя на ситах крупнее и мельче оно есть";
  case R::TooLarge:
    return where + " число " + text + " больше допустимого " +
           std::to_string(static_cast<long long>(refusal.limit));
  case R::BrokenText:
    return where + " байты, которые не являются текстом UTF-8";
  case R::NoSieveValues:
    return "нет ни одного значения по ситам";
  }
  return {};
}

} // namespace

std::string columnLetters(int column) {
  std::string letters;
  for (int c = column + 1; c > 0; c = (c - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters;
}

std::string lineTitle(std::size_t fileLine, TableLayout layout) {
  return layout == TableLayout::Rows ? "Строка " + std::to_string(fileLine)
                                     : "Столбец " + columnLetters(static_cast<int>(fileLine) - 1);
}

std::string layoutText(TableLayout layout) {
  return layout == TableLayout::Rows ? "материалы в строках, сита в столбцах"
                                     : "материалы в столбцах, сита в строках";
}

std::string columnTitle(const Table& table, int column, std::size_t headerRow, TableLayout layout) {
  if (column < 0)
    return {};
  std::string heading = table.text(headerRow, column);
  // Blanks and line breaks of a heading cell shown as one blank, as a cell shows them.
  std::string simple;
  for (const char c : heading) {
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (!blank)
      simple += c;
    else if (!simple.empty() && simple.back() != ' ')
      simple += ' ';
  }
  if (!simple.empty() && simple.back() == ' ')
    simple.pop_back();
  if (!simple.empty())
    return simple;
  return layout == TableLayout::Rows ? columnLetters(column) : std::to_string(column + 1);
}

std::string refusalText(const RowRefusal& refusal, const Table& table, TableLayout layout,
                        std::size_t headerRow) {
  return lineTitle(refusal.fileRow, layout) + ": " +
         reasonText(refusal, columnTitle(table, refusal.column, headerRow, layout), layout) + ".";
}

std::string tableErrorText(const ExchangeError& error, const std::string& fileName) {
  using K = ExchangeError::Kind;
  const std::string file = quoted(fileName);
  const std::string row = std::to_string(error.row);
  std::string text;
  switch (error.kind) {
  case K::Unreadable:
    text = "Не удалось прочитать файл " + file + ": " + error.detail + ".";
    break;
  case K::Empty:
    text = "Файл " + file + " пуст.";
    break;
  case K::NotATable:
    text = "Файл " + file + " не является таблицей CSV, ODS или XLSX.";
    break;
  case K::NoSheet:
    text = "В таблице " + file + " нет листа с данными.";
    break;
  case K::ColumnCount:
    text = "Файл " + file + ", строка " + row + ": число столбцов не то, что в строке заголовков.";
    break;
  case K::UnclosedQuote:
    text = "Файл " + file + ", строка " + row + ": кавычка открыта и не закрыта до конца файла.";
    break;
  case K::TooManyCells:
    text = "В таблице " + file +
           " больше 1 000 000 заполненных ячеек: такую таблицу программа "
           "не импортирует.";
    break;
  case K::TooLarge:
    text = "Файл " + file +
           " занимает (или после распаковки займёт) больше 100 МБ: такую "
           "таблицу программа не импортирует.";
    break;
  case K::NoMaterials:
    text = "В таблице " + file +
           " не найден ни один материал: ни в строке, ни в столбце нет "
           "заголовков сит (0,071 … 40 мм), под которыми стояли бы значения материала.";
    break;
  case K::NoSieveSeries:
    text = "В таблице " + file + " " + error.detail + ".";
    break;
  case K::BrokenHeading:
    text = "Файл " + file + ", строка " + row +
           ": в заголовках байты, которые не являются "
           "текстом UTF-8.";
    break;
  }
  return text + "\nНичего не импортировано.";
}

std::string seriesFaultText(const ImportView& view) {
  const SeriesFault& fault = *view.columns.seriesFault;
  const bool rows = view.layout == TableLayout::Rows;
  // A column by its letter (a row of the file by its number) with its heading:
  // two columns of one size have the same heading.
  const auto place = [&](int column) {
    const std::string name = rows ? columnLetters(column) : std::to_string(column + 1);
    return (rows ? "в столбце " : "в строке ") + name + " " +
           quoted(columnTitle(view.table, column, view.columns.headerRow, view.layout));
  };
  std::string size = shortestText(fault.size) + " мм";
  std::replace(size.begin(), size.end(), '.', ','); // a Russian decimal comma, as the headings have it
  const std::size_t header = view.table.fileRows[view.columns.headerRow];
  std::string text = std::string("заголовки сит (") +
                     (rows ? "строка " + std::to_string(header)
                           : "столбец " + columnLetters(static_cast<int>(header) - 1)) +
                     ") не образуют ряд сит: " + place(fault.column) + " ";
  switch (fault.reason) {
  case SeriesFault::Reason::Repeated:
    return text + "сито " + size + " уже есть " + place(fault.other);
  case SeriesFault::Reason::Falls:
    return text + "сито " + size + " нарушает порядок после " + place(fault.other) +
           ": сита должны идти от мелкого к крупному или от крупного к мелкому";
  case SeriesFault::Reason::TooMany:
    return text + "сито " + size + " — лишнее: в ряду не больше " +
           std::to_string(MaxSieveCount) + " сит";
  }
  return text;
}

std::string noMaterialsText(const ImportView& view, const std::string& fileName) {
  if (view.columns.seriesFault)
    return "В таблице " + quoted(fileName) + " " + seriesFaultText(view) +
           ".\nНичего не импортировано.";
  if (view.rows.refused.empty())
    return tableErrorText(ExchangeError(ExchangeError::Kind::NoMaterials), fileName);
  const char* const lines =
      view.layout == TableLayout::Rows ? " ни одна строка не дала" : " ни один столбец не дал";
  return "В таблице " + quoted(fileName) + lines + " материала (не принято — " +
         std::to_string(view.rows.refused.size()) + "). Первая из них — " +
         refusalText(view.rows.refused.front(), view.table, view.layout, view.columns.headerRow) +
         "\nНичего не импортировано.";
}
