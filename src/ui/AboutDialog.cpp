/*
 * Lays out the box on a five-row grid: icon and version, a rule, the description, a rule, the OK
 * button. Both texts come from static functions, so they can be read without making a dialog.
 */
#include "AboutDialog.h"

#include "DrawnIcons.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// The rule belongs to parent, which deletes it; the layout only gives it a place.
QFrame* line(QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setFrameShape(QFrame::HLine);
  frame->setFrameShadow(QFrame::Sunken);
  return frame;
}

} // namespace

QString AboutDialog::versionText() {
  return QStringLiteral("Корвелл асфальто-бетонной смеси, Версия 1.0 (сборка %1)").arg(BuildNumber);
}

QString AboutDialog::descriptionText() {
  return QStringLiteral(
      "Программа предназначена для подбора состава минеральной части "
      "асфальто-бетонной смеси и её оптимизации по критерию минимальной стоимости.");
}

AboutDialog::AboutDialog(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("О программе"));
  auto* icon = new QLabel(this);
  icon->setPixmap(drawnIcon(DrawnIcon::Application).pixmap(32, 32));
  auto* version = new QLabel(versionText(), this);
  version->setObjectName(QStringLiteral("text1007"));
  // The line is longer than the box is wide in most fonts: it wraps rather than lose its end.
  version->setWordWrap(true);
  auto* description = new QLabel(descriptionText(), this);
  description->setWordWrap(true);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QGridLayout(this);
  layout->addWidget(icon, 0, 0, Qt::AlignTop);
  layout->addWidget(version, 0, 1, 1, 2);
  layout->addWidget(line(this), 1, 0, 1, 3);
  layout->addWidget(description, 2, 0, 1, 3);
  layout->addWidget(line(this), 3, 0, 1, 3);
  layout->addWidget(ok, 4, 2);
  // Column 1 takes the spare width, so the icon and the OK button keep their own and OK stays at
  // the right edge.
  layout->setColumnStretch(1, 1);
  // The height is left free, since the wrapped texts decide how tall the box must be.
  setFixedWidth(420);
}
