#include "library/ChoiceDialog.h"

#include "platform/ButtonTexts.h"
#include "library/NameOrder.h"
#include "platform/QtText.h"
#include "Receipt.h"
#include "Storage.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace {

constexpr int IdRole = Qt::UserRole;

} // namespace

ChoiceDialog::ChoiceDialog(const Storage* library, DocumentKind kind, const Receipt& receipt,
                           QWidget* owner)
    : ResizableDialog(DialogNumber, owner), list_(new QListWidget(this)) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  nameButtonsInRussian(*buttons);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  cancel_ = buttons->button(QDialogButtonBox::Cancel);
  setWindowTitle(QStringLiteral("Выбор"));
  list_->setObjectName(QStringLiteral("list1001"));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setGeometry(dialogRect(7, 7, 186, 119));
  // The two buttons' place under the list, right-aligned, in the platform's
  // order; never lower or narrower than the style draws them.
  QRect area = dialogRect(85, 129, 108, 14);
  const QSize drawn = buttons->sizeHint();
  area.setHeight(std::max(area.height(), drawn.height()));
  area.setLeft(std::min(area.left(), area.right() + 1 - drawn.width()));
  buttons->setGeometry(area);
  ok_->setDefault(true);
  ok_->setEnabled(false);
  addAnchor(list_, StretchRight | StretchDown);
  addAnchor(buttons, MoveRight | MoveDown);
  const QRect client = dialogRect(0, 0, 200, 150);
  finishLayout(QSize(std::max(client.width(), area.right() + 8),
                     std::max(client.height(), area.bottom() + 8)));

  connect(list_, &QListWidget::itemSelectionChanged, this,
          [this] { ok_->setEnabled(!list_->selectedItems().isEmpty()); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    list_->setCurrentItem(item);
    accept();
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &ChoiceDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ChoiceDialog::reject);
  fill(library, kind, receipt);
}

void ChoiceDialog::fill(const Storage* storage, DocumentKind kind, const Receipt& receipt) {
  if (!storage)
    return;
  // Listed in the folder panel's order of names; Qt's own sorting would
  // compare code points, putting Ё before А and lowercase after Я.
  struct Entry {
    std::string key;
    QString name;
    std::string id;
  };
  std::vector<Entry> entries;
  for (const auto& [id, document] : storage->entries()) {
    if (kind == KindMaterial && receipt.findMaterial(id))
      continue;
    if (kind == KindReceipt && id == receipt.id())
      continue;
    QString name = labelText(document->name());
    entries.push_back({nameSortKey(name), std::move(name), id});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return compareNames(a.key, a.name, b.key, b.name) < 0;
  });
  for (const Entry& entry : entries) {
    auto* item = new QListWidgetItem(entry.name);
    item->setData(IdRole, QByteArray::fromStdString(entry.id));
    list_->addItem(item);
  }
}

void ChoiceDialog::accept() {
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  resultId_ = selected.isEmpty() ? std::string()
                                 : selected.front()->data(IdRole).toByteArray().toStdString();
  ResizableDialog::accept();
}
