#include "exchange/ExchangeMessages.h"

QString tableErrorText(const ExchangeError& error, const QString& fileName) {
  return QString::fromStdString(tableErrorText(error, fileName.toStdString()));
}

QString refusalText(const RowRefusal& refusal, const ImportView& view) {
  return QString::fromStdString(
      refusalText(refusal, view.table, view.layout, view.columns.headerRow));
}

QString columnTitle(const ImportView& view, int column) {
  return QString::fromStdString(
      columnTitle(view.table, column, view.columns.headerRow, view.layout));
}
