#include "library/RenameDialog.h"

#include "platform/ButtonTexts.h"
#include "undo/Edit.h"
#include "platform/MessageBox.h"
#include "platform/QtText.h"
#include "Storage.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

RenameDialog::RenameDialog(Storage& storage, const DocRef& document, QUndoStack* history,
                           QWidget* owner)
    : QDialog(owner), storage_(storage), history_(history), document_(document), oldName_(new QLineEdit(this)),
      newName_(new QLineEdit(this)) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  nameButtonsInRussian(*buttons);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  cancel_ = buttons->button(QDialogButtonBox::Cancel);
  setWindowTitle(QStringLiteral("Переименовать"));
  oldName_->setObjectName(QStringLiteral("field1010"));
  oldName_->setReadOnly(true);
  oldName_->setText(document_ ? toQt(document_->name()) : QString());
  oldName_->setCursorPosition(0);
  newName_->setObjectName(QStringLiteral("field1011"));
  ok_->setDefault(true);
  ok_->setEnabled(false);

  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Документ:"), this), 0, 0, 1, 3);
  layout->addWidget(oldName_, 1, 0, 1, 3);
  // A bare "в" between the names read as a typing slip: the field says what it takes.
  layout->addWidget(new QLabel(QStringLiteral("Новое имя:"), this), 2, 0, 1, 3);
  layout->addWidget(newName_, 3, 0, 1, 3);
  layout->setRowMinimumHeight(4, 8);
  layout->addWidget(buttons, 5, 0, 1, 3);
  setMinimumWidth(420);
  // The user opens the dialog to type the new name, not to read the old one again.
  newName_->setFocus(Qt::OtherFocusReason);
  newName_->selectAll();

  connect(newName_, &QLineEdit::textChanged, this,
          [this](const QString& text) { ok_->setEnabled(!text.isEmpty()); });
  connect(buttons, &QDialogButtonBox::accepted, this, &RenameDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &RenameDialog::reject);
}

void RenameDialog::accept() {
  const QString text = newName_->text();
  if (text.isEmpty())
    return;
  const std::optional<std::string> name = documentNameFromQt(text);
  if (!name) {
    MessageBox::warning(this, QStringLiteral("Внимание!"), nameRefusal(text));
    return;
  }
  if (document_)
    Edit::rename(history_, storage_, document_->id(), *name);
  QDialog::accept();
}
