#include "ImportPreviewDialog.h"

#include "Cp1251.h"
#include "CsvText.h"
#include "ExchangeMessages.h"
#include "QtText.h"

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

// Columns of the preview after the file's row and the name.
constexpr int FirstSieve = 2;
constexpr int PriceColumn = FirstSieve + SieveCount;
constexpr int PowderColumn = PriceColumn + 1;
constexpr int TrueDensityColumn = PowderColumn + 1;
constexpr int BulkDensityColumn = TrueDensityColumn + 1;
constexpr int ActivityColumn = BulkDensityColumn + 1;
constexpr int PreviewColumns = ActivityColumn + 1;

QString number(double x) { return QString::fromStdString(numberText(x)); }

} // namespace

void ImportRowsModel::reset(const Table* table, const MaterialColumns& columns,
                            const MaterialRows* rows) {
  beginResetModel();
  table_ = table;
  columns_ = columns;
  rows_ = rows;
  endResetModel();
}

int ImportRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !rows_ ? 0 : static_cast<int>(rows_->materials.size());
}

int ImportRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : PreviewColumns;
}

QVariant ImportRowsModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !rows_ || index.row() >= rowCount())
    return {};
  const MaterialValues& m = rows_->materials[static_cast<std::size_t>(index.row())];
  const int c = index.column();
  if (c == 0)
    return QString::number(rows_->fileRows[static_cast<std::size_t>(index.row())]);
  if (c == 1)
    return toQt(m.name);
  if (c >= FirstSieve && c < PriceColumn)
    return number(m.passing[c - FirstSieve]);
  switch (c) {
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

// Each heading names the field and, under it, the file's column it came from.
QVariant ImportRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !table_)
    return QAbstractTableModel::headerData(section, orientation, role);
  const auto from = [this](const QString& field, int column) {
    const QString source = columnTitle(*table_, column);
    return source.isEmpty() ? field + QStringLiteral("\n—")
                            : field + QStringLiteral("\n«%1»").arg(source);
  };
  if (section == 0)
    return QStringLiteral("Строка");
  if (section == 1)
    return from(QStringLiteral("Наименование"), columns_.name);
  if (section >= FirstSieve && section < PriceColumn)
    return from(
        QStringLiteral("Проход %1").arg(QString::fromLatin1(SieveLabels[section - FirstSieve])),
        columns_.sieves[section - FirstSieve]);
  switch (section) {
  case PriceColumn:
    return from(QStringLiteral("Цена за тонну"), columns_.price);
  case PowderColumn:
    return from(QStringLiteral("Мин. порошок"), columns_.mineralPowder);
  case TrueDensityColumn:
    return from(QStringLiteral("Истинная плотность"), columns_.trueDensity);
  case BulkDensityColumn:
    return from(QStringLiteral("Насыпная плотность"), columns_.bulkDensity);
  case ActivityColumn:
    return from(QStringLiteral("Удельная активность"), columns_.specificActivity);
  default:
    return {};
  }
}

ImportPreviewDialog::ImportPreviewDialog(Table table, const QString& fileName, QWidget* parent)
    : QDialog(parent), table_(std::move(table)), fileName_(fileName),
      columns_(guessMaterialColumns(table_)), model_(new ImportRowsModel(this)),
      nameBox_(new QComboBox(this)), valuesBox_(new QComboBox(this)), summary_(new QLabel(this)),
      view_(new QTableView(this)), refused_(new QListWidget(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
  setWindowTitle(QStringLiteral("Импорт материалов"));
  const int width = table_.rows.empty() ? 0 : static_cast<int>(table_.rows.front().size());
  for (int c = 0; c < width; ++c)
    nameBox_->addItem(columnTitle(table_, c), c);
  nameBox_->setCurrentIndex(nameBox_->findData(columns_.name));
  valuesBox_->addItem(QStringLiteral("проход, %"), int(SieveValues::Passing));
  valuesBox_->addItem(QStringLiteral("частные остатки, %"), int(SieveValues::Residues));
  valuesBox_->setCurrentIndex(valuesBox_->findData(int(columns_.values)));

  auto* choices = new QFormLayout;
  choices->addRow(QStringLiteral("Наименование из столбца:"), nameBox_);
  choices->addRow(QStringLiteral("Значения по ситам:"), valuesBox_);
  view_->setModel(model_);
  view_->verticalHeader()->hide();
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  buttons_->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Импортировать"));
  buttons_->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choices);
  layout->addWidget(summary_);
  layout->addWidget(view_, 3);
  layout->addWidget(new QLabel(QStringLiteral("Не принятые строки:"), this));
  layout->addWidget(refused_, 1);
  layout->addWidget(buttons_);
  resize(900, 560);

  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(nameBox_, &QComboBox::currentIndexChanged, this, [this] {
    columns_.name = nameBox_->currentData().toInt();
    remap();
  });
  connect(valuesBox_, &QComboBox::currentIndexChanged, this, [this] {
    columns_.values = static_cast<SieveValues>(valuesBox_->currentData().toInt());
    remap();
  });
  remap();
}

void ImportPreviewDialog::remap() {
  rows_ = mapMaterials(table_, columns_);
  model_->reset(&table_, columns_, &rows_);
  refused_->clear();
  for (const RowRefusal& refusal : rows_.refused)
    refused_->addItem(refusalText(refusal, table_));
  summary_->setText(QStringLiteral("Файл «%1»: материалов к импорту — %2, не принято строк — %3.")
                        .arg(fileName_)
                        .arg(rows_.materials.size())
                        .arg(rows_.refused.size()));
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(!rows_.materials.empty());
}
