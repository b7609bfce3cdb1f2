#include "platform/ButtonTexts.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

namespace {

struct ButtonText {
  QDialogButtonBox::StandardButton button;
  const char* text; // UTF-8
};

// The texts of Qt's Russian translation where it has one; Discard says what it does.
constexpr ButtonText Texts[] = {
    {QDialogButtonBox::Ok, "OK"},
    {QDialogButtonBox::Cancel, "Отмена"},
    {QDialogButtonBox::Close, "Закрыть"},
    {QDialogButtonBox::Yes, "&Да"},
    {QDialogButtonBox::No, "&Нет"},
    {QDialogButtonBox::Retry, "Повторить"},
    {QDialogButtonBox::Discard, "Не сохранять"},
};

template <class Find>
void nameEach(Find find) {
  for (const ButtonText& entry : Texts)
    if (QAbstractButton* button = find(entry.button))
      button->setText(QString::fromUtf8(entry.text));
}

} // namespace

void nameButtonsInRussian(QDialogButtonBox& buttons) {
  nameEach([&buttons](QDialogButtonBox::StandardButton which) { return buttons.button(which); });
}

void nameButtonsInRussian(QMessageBox& box) {
  // The two enumerations give a button the same value.
  nameEach([&box](QDialogButtonBox::StandardButton which) {
    return box.button(static_cast<QMessageBox::StandardButton>(which));
  });
}
