#include "batch/CompareDialog.h"

#include "platform/ButtonTexts.h"
#include "grid/FormatValue.h"
#include "Material.h"
#include "library/NameOrder.h"
#include "platform/QtText.h"
#include "Receipt.h"
#include "ReceiptSeries.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The height the dialog has always opened with, kept when the table needs no more.
constexpr int OpeningHeight = 560;
} // namespace

ReceiptChooser::ReceiptChooser(std::vector<ReceiptRef> receipts, const ReceiptRef& preselected,
                               QWidget* parent)
    : QDialog(parent), list_(new QListWidget(this)), hint_(new QLabel(this)) {
  setWindowTitle(QStringLiteral("Сравнение рецептов"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(
      QStringLiteral("Отметьте от двух до четырёх рецептов. ГОСТ и коридор формфактора на "
                     "графике — отмеченного первым."),
      this));
  layout->addWidget(list_, 1);
  layout->addWidget(hint_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  nameButtonsInRussian(*buttons);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // The folder panel's order of names, not Qt's order of code points.
  struct Entry {
    std::string key;
    QString name;
    ReceiptRef receipt;
  };
  std::vector<Entry> entries;
  for (ReceiptRef& receipt : receipts) {
    QString name = labelText(receipt->name());
    entries.push_back({nameSortKey(name), std::move(name), std::move(receipt)});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return compareNames(a.key, a.name, b.key, b.name) < 0;
  });
  for (Entry& entry : entries) {
    auto* item = new QListWidgetItem(entry.name, list_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Unchecked);
    receipts_.push_back(std::move(entry.receipt));
  }
  connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    itemTicked(list_->row(item), item->checkState() == Qt::Checked);
  });
  for (std::size_t row = 0; row < receipts_.size(); ++row)
    if (preselected && receipts_[row].get() == preselected.get())
      list_->item(static_cast<int>(row))->setCheckState(Qt::Checked);
  itemTicked(-1, false);
  resize(420, 420);
}

void ReceiptChooser::itemTicked(int row, bool ticked) {
  if (row >= 0 && static_cast<std::size_t>(row) < receipts_.size()) {
    const ReceiptRef& receipt = receipts_[static_cast<std::size_t>(row)];
    const auto at = std::find_if(chosen_.begin(), chosen_.end(),
                                 [&](const ReceiptRef& r) { return r.get() == receipt.get(); });
    if (ticked && at == chosen_.end())
      chosen_.push_back(receipt);
    else if (!ticked && at != chosen_.end())
      chosen_.erase(at);
  }
  const int count = static_cast<int>(chosen_.size());
  const ReceiptRef* offSeries = firstOffTheDefaultSeries();
  ok_->setEnabled(count >= FewestChosen && count <= MostChosen && !offSeries);
  if (offSeries)
    hint_->setText(QStringLiteral("У рецепта «%1» другой ряд сит: сравнение показывает рецепты "
                                  "только на 11 ситах.")
                       .arg(labelText((*offSeries)->name())));
  else if (count > MostChosen)
    hint_->setText(QStringLiteral("Отмечено %1 — можно не больше четырёх.").arg(count));
  else
    hint_->setText(QStringLiteral("Отмечено: %1.").arg(count));
}

const ReceiptRef* ReceiptChooser::firstOffTheDefaultSeries() const {
  // The comparison's graph and table are on the eleven sieves: a receipt on
  // another series would show its values carried there, unmarked.
  for (const ReceiptRef& receipt : chosen_) {
    const ReceiptGradings gradings = receiptGradings(*receipt);
    if (!gradings.sieves.isDefault() || gradings.interpolated != 0)
      return &receipt;
  }
  return nullptr;
}

CompareGraph::CompareGraph(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

QSize CompareGraph::sizeHint() const { return QSize(520, 360); }

void CompareGraph::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  const QRect client = contentsRect();
  QPainter painter(this);
  painter.setClipRect(client);
  painter.translate(client.topLeft());
  painter.setPen(palette().color(foregroundRole()));
  plot_.paint(painter, QRect(QPoint(0, 0), client.size()));
}

QColor CompareDialog::colourOf(std::size_t receipt) {
  // The first is the colour of a receipt's own graph.
  static const QColor colours[ReceiptChooser::MostChosen] = {
      QColor(0, 0, 255), QColor(255, 140, 0), QColor(160, 0, 200), QColor(0, 160, 170)};
  return colours[receipt % ReceiptChooser::MostChosen];
}

CompareDialog::CompareDialog(std::vector<ReceiptRef> receipts, QWidget* parent)
    : QDialog(parent), receipts_(std::move(receipts)) {
  setWindowTitle(QStringLiteral("Сравнение рецептов"));
  auto* layout = new QVBoxLayout(this);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  graph_ = new CompareGraph(splitter);
  table_ = new QTableWidget(splitter);
  // A larger dialog gives the graph more; the table is as wide as its columns already.
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  splitter->setChildrenCollapsible(false);
  layout->addWidget(splitter, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  nameButtonsInRussian(*buttons);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  std::vector<GraphPlot::NamedCurve> curves;
  for (std::size_t i = 0; i < receipts_.size(); ++i)
    curves.push_back({receipts_[i]->mixPassing(), colourOf(i), labelText(receipts_[i]->name())});
  GraphPlot& plot = graph_->plot();
  plot.setExtraCurves(std::move(curves));
  if (!receipts_.empty()) {
    const Receipt& first = *receipts_.front();
    plot.setEnvelope(first.envelopeLower(), first.envelopeUpper());
    plot.setFactor(first.formFactor());
  }
  fillTable();
  openWideEnough(splitter, buttons->sizeHint().height());
}

int CompareDialog::tableWidth() const {
  int columns = 0;
  for (int column = 0; column < table_->columnCount(); ++column)
    columns += table_->columnWidth(column);
  // Room for a vertical scroll bar, so that rows too many for the height take none of the columns'.
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table_);
  return columns + 2 * table_->frameWidth() + scrollBar;
}

void CompareDialog::openWideEnough(QSplitter* splitter, int buttonsHeight) {
  const int table = tableWidth();
  int rows = table_->horizontalHeader()->sizeHint().height() + 2 * table_->frameWidth();
  for (int row = 0; row < table_->rowCount(); ++row)
    rows += table_->rowHeight(row);
  const QMargins margins = layout()->contentsMargins();
  const int panes = graph_->sizeHint().width() + splitter->handleWidth() + table;
  QSize wanted(margins.left() + panes + margins.right(),
               std::max(OpeningHeight, margins.top() + rows + layout()->spacing() + buttonsHeight +
                                           margins.bottom()));
  // The window manager's frame comes on top of the size: this much of the screen is left for it.
  if (const QScreen* screen = this->screen())
    wanted = wanted.boundedTo(screen->availableSize() - QSize(40, 60));
  resize(wanted);
  // On a screen too narrow for both the table scrolls; the graph keeps half its width.
  const int room = wanted.width() - margins.left() - margins.right() - splitter->handleWidth();
  const int graph = std::max(room - table, graph_->sizeHint().width() / 2);
  splitter->setSizes({graph, std::max(room - graph, 1)});
}

void CompareDialog::fillTable() {
  const int receiptCount = static_cast<int>(receipts_.size());
  // Every material any receipt uses, once, in the order they are first met.
  std::vector<MaterialRef> materials;
  for (const ReceiptRef& receipt : receipts_)
    for (const MaterialEntry& entry : receipt->entries())
      if (std::none_of(materials.begin(), materials.end(),
                       [&](const MaterialRef& m) { return m.get() == entry.material.get(); }))
        materials.push_back(entry.material);

  table_->setRowCount(FirstShareRow + static_cast<int>(materials.size()));
  table_->setColumnCount(upperColumn() + 1);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  const auto put = [this](int row, int column, const QString& text, bool number) {
    auto* item = new QTableWidgetItem(text);
    if (number)
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table_->setItem(row, column, item);
  };

  table_->setHorizontalHeaderItem(0, new QTableWidgetItem(QStringLiteral("Сито, мм")));
  for (int r = 0; r < receiptCount; ++r) {
    const Receipt& receipt = *receipts_[static_cast<std::size_t>(r)];
    QPixmap swatch(12, 12);
    swatch.fill(colourOf(static_cast<std::size_t>(r)));
    table_->setHorizontalHeaderItem(FirstReceiptColumn + r,
                                    new QTableWidgetItem(swatch, labelText(receipt.name())));
    const Grading& passing = receipt.mixPassing();
    for (int row = 0; row < SieveCount; ++row)
      put(row, FirstReceiptColumn + r, formatValue(passing[sieveOfRow(row)]), true);
    put(PriceRow, FirstReceiptColumn + r, formatValue(receipt.mixPrice()), true);
    put(FactorRow, FirstReceiptColumn + r, formatValue(receipt.formFactor()), true);
    for (std::size_t m = 0; m < materials.size(); ++m) {
      const auto& entries = receipt.entries();
      const auto entry = std::find_if(entries.begin(), entries.end(), [&](const MaterialEntry& e) {
        return e.material.get() == materials[m].get();
      });
      // A material this receipt does not use has no share, not a share of 0.
      if (entry != entries.end())
        put(FirstShareRow + static_cast<int>(m), FirstReceiptColumn + r, formatValue(entry->share),
            true);
    }
  }
  table_->setHorizontalHeaderItem(lowerColumn(), new QTableWidgetItem(QStringLiteral("ГОСТ, от")));
  table_->setHorizontalHeaderItem(upperColumn(), new QTableWidgetItem(QStringLiteral("ГОСТ, до")));
  for (int row = 0; row < SieveCount; ++row) {
    const int s = sieveOfRow(row);
    put(row, 0, QString::fromLatin1(SieveLabels[s]), false);
    if (!receipts_.empty()) {
      put(row, lowerColumn(), formatValue(receipts_.front()->envelopeLower()[s]), true);
      put(row, upperColumn(), formatValue(receipts_.front()->envelopeUpper()[s]), true);
    }
  }
  put(PriceRow, 0, QStringLiteral("Цена ММ, руб/т"), false);
  put(FactorRow, 0, QStringLiteral("Формфактор"), false);
  for (std::size_t m = 0; m < materials.size(); ++m)
    put(FirstShareRow + static_cast<int>(m), 0,
        QStringLiteral("Доля, %: ") + labelText(materials[m]->name()), false);
  // Measured with the font and style the table will be shown with.
  table_->ensurePolished();
  table_->horizontalHeader()->ensurePolished();
  table_->resizeColumnsToContents();
}
