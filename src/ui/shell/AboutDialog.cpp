#include "shell/AboutDialog.h"

#include "platform/ButtonTexts.h"
#include "platform/DrawnIcons.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

QFrame* line(QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setFrameShape(QFrame::HLine);
  frame->setFrameShadow(QFrame::Sunken);
  return frame;
}

} // namespace

QString AboutDialog::versionText() {
  // No-break spaces hold the version together: a line too long for the box
  // breaks after the name, never before the build's number.
  return QStringLiteral("Корвелл асфальто-бетонной смеси, Версия\u00a01.0\u00a0(сборка\u00a0%1)")
      .arg(BuildNumber);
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
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  nameButtonsInRussian(*buttons);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QGridLayout(this);
  layout->addWidget(icon, 0, 0, Qt::AlignTop);
  layout->addWidget(version, 0, 1, 1, 2);
  layout->addWidget(line(this), 1, 0, 1, 3);
  layout->addWidget(description, 2, 0, 1, 3);
  layout->addWidget(line(this), 3, 0, 1, 3);
  layout->addWidget(buttons, 4, 0, 1, 3);
  layout->setColumnStretch(1, 1);
  setFixedWidth(boxWidth(*version, *layout));
}

int AboutDialog::boxWidth(QLabel& version, QGridLayout& layout) const {
  // Wide enough for the version on one line, unless that is more than three quarters of
  // the screen: larger letters then take more lines, the box staying as it is.
  version.setWordWrap(false);
  layout.invalidate();
  const int oneLine = layout.totalSizeHint().width();
  version.setWordWrap(true);
  layout.invalidate();
  const QScreen* screen = this->screen();
  const int widest = screen ? screen->availableGeometry().width() * 3 / 4 : 768;
  return std::clamp(oneLine, MinimumWidth, std::max(MinimumWidth, widest));
}
