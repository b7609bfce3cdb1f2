#include "documents/SieveSeriesDialog.h"

#include "NumberText.h"
#include "platform/ButtonTexts.h"
#include "platform/QtText.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <vector>

namespace {

// The sizes as a Russian user types them: a decimal comma or point, sizes
// apart by blanks or semicolons.
std::vector<double> typedSizes(QString text, bool& leftover) {
  text.replace(QLatin1Char(','), QLatin1Char('.')).replace(QLatin1Char(';'), QLatin1Char(' '));
  return parseSieveSizes(text.toStdString(), leftover);
}

} // namespace

SieveSeriesDialog::SieveSeriesDialog(const SieveSet& current, QWidget* owner)
    : QDialog(owner), standards_(new QComboBox(this)), sizes_(new QLineEdit(this)),
      refusal_(new QLabel(this)) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  nameButtonsInRussian(*buttons);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setDefault(true);
  setWindowTitle(QStringLiteral("Ряд сит"));
  for (const NamedSieveSet& standard : standardSieveSets())
    standards_->addItem(toQt(standard.name));
  standards_->addItem(QStringLiteral("Свой ряд"));
  refusal_->setWordWrap(true);
  refusal_->setStyleSheet(QStringLiteral("color: #b00000"));

  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Ряд:"), this), 0, 0);
  layout->addWidget(standards_, 0, 1);
  layout->addWidget(new QLabel(QStringLiteral("Размеры сит, мм, от мелкого к крупному:"), this), 1,
                    0, 1, 2);
  layout->addWidget(sizes_, 2, 0, 1, 2);
  layout->addWidget(refusal_, 3, 0, 1, 2);
  layout->setRowMinimumHeight(4, 8);
  layout->addWidget(buttons, 5, 0, 1, 2);
  setMinimumWidth(480);

  connect(standards_, &QComboBox::activated, this, [this](int index) {
    const std::vector<NamedSieveSet>& sets = standardSieveSets();
    if (index >= 0 && index < static_cast<int>(sets.size()))
      sizes_->setText(
          QString::fromStdString(sieveSetText(sets[static_cast<std::size_t>(index)].sieves)));
  });
  connect(sizes_, &QLineEdit::textChanged, this, &SieveSeriesDialog::sizesEdited);
  connect(buttons, &QDialogButtonBox::accepted, this, &SieveSeriesDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &SieveSeriesDialog::reject);
  sizes_->setText(QString::fromStdString(sieveSetText(current)));
  sizesEdited(sizes_->text());
  sizes_->setFocus(Qt::OtherFocusReason);
}

void SieveSeriesDialog::sizesEdited(const QString& text) {
  bool leftover = false;
  const std::vector<double> sizes = typedSizes(text, leftover);
  const std::optional<SieveSetRefusal> refused = sieveSetRefusal(sizes);
  chosen_ = leftover || refused ? std::nullopt : SieveSet::of(sizes);
  if (leftover)
    refusal_->setText(
        QStringLiteral("Размеры сит — числа через пробел, например 0,063 0,125 0,25."));
  else if (refused)
    refusal_->setText(toQt(sieveSetRefusalText(*refused, sizes)));
  else
    refusal_->clear();
  ok_->setEnabled(chosen_.has_value());
  // The name shown is the standard's when the sizes are one, else "Свой ряд".
  const std::vector<NamedSieveSet>& sets = standardSieveSets();
  int index = static_cast<int>(sets.size());
  for (std::size_t i = 0; chosen_ && i < sets.size(); ++i)
    if (sets[i].sieves == *chosen_)
      index = static_cast<int>(i);
  standards_->setCurrentIndex(index);
}
