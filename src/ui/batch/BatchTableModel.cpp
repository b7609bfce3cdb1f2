#include "batch/BatchTableModel.h"

#include "grid/FormatValue.h"
#include "library/NameOrder.h"

#include <algorithm>
#include <numeric>

BatchTableModel::BatchTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void BatchTableModel::setRows(std::vector<Row> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  receiptKeys_.clear();
  normKeys_.clear();
  for (const Row& row : rows_) {
    receiptKeys_.push_back(nameSortKey(row.receipt));
    normKeys_.push_back(nameSortKey(row.norm));
  }
  order_.resize(rows_.size());
  std::iota(order_.begin(), order_.end(), std::size_t{0});
  endResetModel();
}

void BatchTableModel::clear() { setRows({}); }

QString BatchTableModel::statusText(CompositionStatus status) {
  switch (status) {
  case CompositionStatus::Solved:
    return QStringLiteral("решено");
  case CompositionStatus::Widened:
    return QStringLiteral("расширен формфактор");
  case CompositionStatus::NoSolution:
    return QStringLiteral("нет решения");
  case CompositionStatus::NumericFailure:
    break;
  }
  return QStringLiteral("ошибка");
}

int BatchTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int BatchTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant BatchTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::TextAlignmentRole))
    return {};
  const Row& row = rows_[itemAt(index.row())];
  const int column = index.column();
  if (role == Qt::TextAlignmentRole)
    return column == ReceiptColumn || column == NormColumn || column == StatusColumn
               ? QVariant()
               : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
  switch (column) {
  case ReceiptColumn:
    return row.receipt;
  case NormColumn:
    return row.norm;
  case BeforeColumn:
    return formatValue(row.before);
  case AfterColumn:
    return formatValue(row.outcome.price);
  case ChangeColumn:
    return formatValue(row.outcome.price - row.before);
  case FactorColumn:
    return formatValue(row.outcome.formFactor);
  case StatusColumn:
    return statusText(row.outcome.status);
  }
  return {};
}

QVariant BatchTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return QAbstractTableModel::headerData(section, orientation, role);
  static const char* const titles[ColumnCount] = {
      "Рецепт", "ГОСТ", "Цена до", "Цена после", "Изменение", "Формфактор", "Статус"};
  return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

void BatchTableModel::sort(int column, Qt::SortOrder order) {
  const auto number = [this, column](std::size_t i) {
    const Row& row = rows_[i];
    switch (column) {
    case BeforeColumn:
      return row.before;
    case AfterColumn:
      return row.outcome.price;
    case ChangeColumn:
      return row.outcome.price - row.before;
    case FactorColumn:
      return row.outcome.formFactor;
    default:
      return static_cast<double>(row.outcome.status);
    }
  };
  const auto less = [&](std::size_t a, std::size_t b) {
    if (column == ReceiptColumn)
      return receiptKeys_[a] < receiptKeys_[b];
    if (column == NormColumn)
      return normKeys_[a] < normKeys_[b];
    return number(a) < number(b);
  };
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<std::size_t> items;
  for (const QModelIndex& index : before)
    items.push_back(itemAt(index.row()));
  std::stable_sort(order_.begin(), order_.end(), less);
  if (order == Qt::DescendingOrder)
    std::reverse(order_.begin(), order_.end());
  std::vector<int> rowOf(order_.size());
  for (std::size_t r = 0; r < order_.size(); ++r)
    rowOf[order_[r]] = static_cast<int>(r);
  QModelIndexList after;
  for (std::size_t i = 0; i < items.size(); ++i)
    after.append(index(rowOf[items[i]], before[static_cast<qsizetype>(i)].column()));
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
