#include "ExchangeMessages.h"

namespace {

QString columnLetters(int column) {
  QString letters;
  for (int c = column + 1; c > 0; c = (c - 1) / 26)
    letters.prepend(QChar(u'A' + (c - 1) % 26));
  return letters;
}

QString reasonText(const RowRefusal& refusal, const QString& column) {
  const QString text = QString::fromStdString(refusal.text);
  using R = RowRefusal::Reason;
  switch (refusal.reason) {
  case R::NoName:
    return QStringLiteral("нет наименования");
  case R::NameLineBreak:
    return QStringLiteral("наименование содержит перевод строки");
  case R::NameNotCp1251:
    return QStringLiteral("наименование «%1» содержит знаки, которых нет в кодировке windows-1251")
        .arg(text);
  case R::NotANumber:
    return QStringLiteral("в столбце «%1» не число: «%2»").arg(column, text);
  case R::Negative:
    return QStringLiteral("в столбце «%1» отрицательное число %2").arg(column, text);
  case R::PassingRange:
    return QStringLiteral("в столбце «%1» проход %2 вне пределов от 0 до 100").arg(column, text);
  case R::PassingFalls:
    return QStringLiteral("в столбце «%1» проход %2 больше, чем на более крупном сите")
        .arg(column, text);
  case R::ResiduesOver:
    return QStringLiteral("сумма остатков больше 100 (столбец «%1»)").arg(column);
  case R::NotAFlag:
    return QStringLiteral("в столбце «%1» не «да» и не «нет»: «%2»").arg(column, text);
  }
  return {};
}

} // namespace

QString columnTitle(const Table& table, int column) {
  if (column < 0)
    return {};
  const QString letters = columnLetters(column);
  if (table.rows.empty() || static_cast<std::size_t>(column) >= table.rows.front().size())
    return letters;
  const QString heading = QString::fromStdString(table.rows.front()[column]).simplified();
  return heading.isEmpty() ? letters : heading;
}

QString refusalText(const RowRefusal& refusal, const Table& table) {
  return QStringLiteral("Строка %1: %2.")
      .arg(refusal.fileRow)
      .arg(reasonText(refusal, columnTitle(table, refusal.column)));
}

QString tableErrorText(const ExchangeError& error, const QString& fileName) {
  using K = ExchangeError::Kind;
  QString text;
  switch (error.kind) {
  case K::Unreadable:
    text = QStringLiteral("Не удалось прочитать файл «%1»: %2.")
               .arg(fileName, QString::fromLocal8Bit(error.detail));
    break;
  case K::Empty:
    text = QStringLiteral("Файл «%1» пуст.").arg(fileName);
    break;
  case K::NotATable:
    text = QStringLiteral("Файл «%1» не является таблицей CSV, ODS или XLSX.").arg(fileName);
    break;
  case K::NoSheet:
    text = QStringLiteral("В таблице «%1» нет листа с данными.").arg(fileName);
    break;
  case K::ColumnCount:
    text = QStringLiteral("Файл «%1», строка %2: число столбцов не то, что в строке заголовков.")
               .arg(fileName)
               .arg(error.row);
    break;
  case K::UnclosedQuote:
    text = QStringLiteral("Файл «%1», строка %2: кавычка открыта и не закрыта до конца файла.")
               .arg(fileName)
               .arg(error.row);
    break;
  }
  return text + QStringLiteral("\nНичего не импортировано.");
}
