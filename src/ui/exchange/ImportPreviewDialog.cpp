#include "exchange/ImportPreviewDialog.h"

#include "Cp1251.h"
#include "CsvText.h"
#include "exchange/ExchangeMessages.h"
#include "platform/QtText.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Columns of the preview after the file's row, the name and the sieves of the
// sheet's series, counted from the first after the sieves.
constexpr int FirstSieve = 2;
constexpr int PriceColumn = 0;
constexpr int PowderColumn = PriceColumn + 1;
constexpr int TrueDensityColumn = PowderColumn + 1;
constexpr int BulkDensityColumn = TrueDensityColumn + 1;
constexpr int ActivityColumn = BulkDensityColumn + 1;
constexpr int ColumnsAfterSieves = ActivityColumn + 1;

// A long name shows elided in a column no wider than this; its tooltip holds it whole.
constexpr int WidestNameColumn = 420;
// The heading rows offered: a lab's heading is near the top.
constexpr std::size_t OfferedHeadingRows = 50;

QString number(double x) { return QString::fromStdString(numberText(x)); }

} // namespace

void ImportRowsModel::reset(const ImportView* view) {
  beginResetModel();
  view_ = view;
  endResetModel();
}

int ImportRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !view_ ? 0 : static_cast<int>(view_->rows.materials.size());
}

int ImportRowsModel::sieveCount() const {
  return view_ ? view_->columns.series.count() : SieveCount;
}

int ImportRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : FirstSieve + sieveCount() + ColumnsAfterSieves;
}

QString ImportRowsModel::text(const QModelIndex& index) const {
  const MaterialRows& rows = view_->rows;
  const MaterialValues& m = rows.materials[static_cast<std::size_t>(index.row())];
  const int c = index.column();
  if (c == 0) {
    const std::size_t line = rows.fileRows[static_cast<std::size_t>(index.row())];
    return view_->layout == TableLayout::Rows
               ? QString::number(line)
               : QString::fromStdString(columnLetters(static_cast<int>(line) - 1));
  }
  if (c == 1)
    return toQt(m.name);
  if (c >= FirstSieve && c < FirstSieve + sieveCount())
    return number(m.own ? m.own->first[c - FirstSieve] : m.passing[c - FirstSieve]);
  switch (c - FirstSieve - sieveCount()) {
  case PriceColumn:
    return number(m.pricePerTonne);
  case PowderColumn:
    return m.mineralPowder ? QStringLiteral("да") : QStringLiteral("нет");
  case TrueDensityColumn:
    return number(m.trueDensity);
  case BulkDensityColumn:
    return number(m.bulkDensity);
  case ActivityColumn:
    return number(m.specificActivity);
  default:
    return {};
  }
}

QVariant ImportRowsModel::data(const QModelIndex& index, int role) const {
  if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !view_ || index.row() >= rowCount())
    return {};
  return text(index);
}

// Each heading names the field and, under it, the file's column it came from.
QString ImportRowsModel::heading(int section) const {
  const MaterialColumns& columns = view_->columns;
  const auto from = [this](const QString& field, int column) {
    const QString source = column < 0 ? QString() : columnTitle(*view_, column);
    return source.isEmpty() ? field + QStringLiteral("\n—")
                            : field + QStringLiteral("\n«%1»").arg(source);
  };
  if (section == 0)
    return view_->layout == TableLayout::Rows ? QStringLiteral("Строка")
                                              : QStringLiteral("Столбец");
  if (section == 1)
    return from(QStringLiteral("Наименование"), columns.name);
  if (section >= FirstSieve && section < FirstSieve + sieveCount())
    return from(QStringLiteral("Проход %1")
                    .arg(QString::fromStdString(columns.series.label(section - FirstSieve))),
                columns.sieveColumns()[static_cast<std::size_t>(section - FirstSieve)]);
  switch (section - FirstSieve - sieveCount()) {
  case PriceColumn:
    return from(QStringLiteral("Цена за тонну"), columns.price);
  case PowderColumn:
    return from(QStringLiteral("Мин. порошок"), columns.mineralPowder);
  case TrueDensityColumn:
    return from(QStringLiteral("Истинная плотность"), columns.trueDensity);
  case BulkDensityColumn:
    return from(QStringLiteral("Насыпная плотность"), columns.bulkDensity);
  case ActivityColumn:
    return from(QStringLiteral("Удельная активность"), columns.specificActivity);
  default:
    return {};
  }
}

QVariant ImportRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || !view_ ||
      (role != Qt::DisplayRole && role != Qt::ToolTipRole))
    return QAbstractTableModel::headerData(section, orientation, role);
  return heading(section);
}

ImportPreviewDialog::ImportPreviewDialog(Table fileTable, ImportView view, const QString& fileName,
                                         QWidget* parent)
    : QDialog(parent), fileTable_(std::move(fileTable)), view_(std::move(view)),
      fileName_(fileName), model_(new ImportRowsModel(this)), layoutBox_(new QComboBox(this)),
      headerBox_(new QComboBox(this)), nameLabel_(new QLabel(this)), nameBox_(new QComboBox(this)),
      valuesBox_(new QComboBox(this)), summary_(new QLabel(this)), tableView_(new QTableView(this)),
      refusedLabel_(new QLabel(this)), refused_(new QListWidget(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
  setWindowTitle(QStringLiteral("Импорт материалов"));
  for (const TableLayout layout : {TableLayout::Rows, TableLayout::Columns})
    layoutBox_->addItem(QString::fromStdString(layoutText(layout)), int(layout));
  valuesBox_->addItem(QStringLiteral("проход, %"), int(SieveValues::Passing));
  valuesBox_->addItem(QStringLiteral("частные остатки, %"), int(SieveValues::Residues));

  auto* choices = new QFormLayout;
  choices->addRow(QStringLiteral("Расположение:"), layoutBox_);
  choices->addRow(QStringLiteral("Заголовки сит:"), headerBox_);
  choices->addRow(nameLabel_, nameBox_);
  choices->addRow(QStringLiteral("Значения по ситам:"), valuesBox_);
  tableView_->setModel(model_);
  tableView_->verticalHeader()->hide();
  tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  summary_->setWordWrap(true);
  buttons_->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Импортировать"));
  buttons_->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choices);
  layout->addWidget(summary_);
  layout->addWidget(tableView_, 3);
  layout->addWidget(refusedLabel_);
  layout->addWidget(refused_, 1);
  layout->addWidget(buttons_);
  resize(900, 560);

  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(layoutBox_, &QComboBox::currentIndexChanged, this, [this] {
    if (filling_)
      return;
    const auto chosen = static_cast<TableLayout>(layoutBox_->currentData().toInt());
    // The other layout's own heading row, as the import would find it.
    const auto headerRow = firstHeadingRow(orientedTable(fileTable_, chosen));
    relayout(chosen, headerRow.value_or(0));
  });
  connect(headerBox_, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_)
      relayout(view_.layout, headerBox_->currentData().toULongLong());
  });
  connect(nameBox_, &QComboBox::currentIndexChanged, this, [this] {
    if (filling_)
      return;
    view_.columns.name = nameBox_->currentData().toInt();
    remap();
  });
  connect(valuesBox_, &QComboBox::currentIndexChanged, this, [this] {
    if (filling_)
      return;
    view_.columns.values = static_cast<SieveValues>(valuesBox_->currentData().toInt());
    remap();
  });
  relayout(view_.layout, view_.columns.headerRow);
}

// A new layout or heading row finds its columns afresh.
void ImportPreviewDialog::relayout(TableLayout layout, std::size_t headerRow) {
  if (layout != view_.layout || headerRow != view_.columns.headerRow)
    view_ = viewImport(fileTable_, layout, headerRow);
  filling_ = true;
  // A material's fields are columns of the file, or its rows when materials run in columns.
  const bool rows = view_.layout == TableLayout::Rows;
  nameLabel_->setText(rows ? QStringLiteral("Наименование из столбца:")
                           : QStringLiteral("Наименование из строки:"));
  refusedLabel_->setText(rows ? QStringLiteral("Не принятые строки:")
                              : QStringLiteral("Не принятые столбцы:"));
  layoutBox_->setCurrentIndex(layoutBox_->findData(int(view_.layout)));
  valuesBox_->setCurrentIndex(valuesBox_->findData(int(view_.columns.values)));
  fillHeaderBox();
  fillNameBox();
  filling_ = false;
  remap();
}

void ImportPreviewDialog::fillHeaderBox() {
  headerBox_->clear();
  const std::size_t chosen = view_.columns.headerRow;
  const auto& lines = view_.table.fileRows;
  for (std::size_t r = 0; r < lines.size(); ++r)
    if (r < OfferedHeadingRows || r == chosen)
      headerBox_->addItem(QString::fromStdString(lineTitle(lines[r], view_.layout)), qulonglong(r));
  headerBox_->setCurrentIndex(headerBox_->findData(qulonglong(chosen)));
}

// Only columns the heading row names, and the one taken, are offered: a
// stray cell far to the right would otherwise make thousands of entries.
void ImportPreviewDialog::fillNameBox() {
  nameBox_->clear();
  const MaterialColumns& columns = view_.columns;
  bool listed = false;
  const auto add = [this](int column) { nameBox_->addItem(columnTitle(view_, column), column); };
  if (columns.headerRow < view_.table.rows.size())
    for (const TableCell& heading : view_.table.rows[columns.headerRow]) {
      if (!listed && columns.name != MaterialColumns::None && columns.name < heading.column) {
        add(columns.name);
        listed = true;
      }
      listed = listed || heading.column == columns.name;
      add(heading.column);
    }
  if (!listed && columns.name != MaterialColumns::None)
    add(columns.name);
  nameBox_->setCurrentIndex(nameBox_->findData(columns.name));
}

void ImportPreviewDialog::remap() {
  view_.rows = mapMaterials(view_.table, view_.columns);
  model_->reset(&view_);
  refused_->clear();
  for (const RowRefusal& refusal : view_.rows.refused) {
    refused_->addItem(refusalText(refusal, view_));
    refused_->item(refused_->count() - 1)
        ->setToolTip(refused_->item(refused_->count() - 1)->text());
  }
  QString summary = QStringLiteral("Файл «%1»: материалов к импорту — %2, не принято строк — %3.")
                        .arg(fileName_)
                        .arg(view_.rows.materials.size())
                        .arg(view_.rows.refused.size());
  if (view_.rows.brokenHeading)
    summary += QStringLiteral(" В строке заголовков байты, которые не являются текстом UTF-8.");
  summary_->setText(summary);
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(!view_.rows.materials.empty());
  fitColumns();
}

// Every heading and value whole (the headings' two lines included); only a
// very long name is cut, and its tooltip holds it.
void ImportPreviewDialog::fitColumns() {
  tableView_->resizeColumnsToContents();
  if (tableView_->columnWidth(1) > WidestNameColumn)
    tableView_->setColumnWidth(1, WidestNameColumn);
}
