#include "platform/ResizableDialog.h"

#include "platform/ProgramSettings.h"

#include <QResizeEvent>

ResizableDialog::ResizableDialog(int dialogNumber, QWidget* parent)
    : QDialog(parent), dialogNumber_(dialogNumber) {
  setSizeGripEnabled(true);
}

void ResizableDialog::addAnchor(QWidget* control, int flags) {
  if (control && flags != 0)
    anchors_.push_back(Anchor{control, flags});
}

QString ResizableDialog::settingsGroup() const { return QString::number(dialogNumber_, 16); }

QRect ResizableDialog::dialogRect(int x, int y, int width, int height) const {
  const QFontMetrics metrics(font());
  // The average of the 52 letters is how dialog units have always been measured.
  const double averageWidth = metrics.horizontalAdvance(QStringLiteral(
                                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                              52.0;
  const double unitX = averageWidth / 4;
  const double unitY = metrics.height() / 8.0;
  return QRect(qRound(x * unitX), qRound(y * unitY), qRound(width * unitX), qRound(height * unitY));
}

void ResizableDialog::finishLayout(QSize clientSize) {
  resize(clientSize);
  lastClientSize_ = clientSize;
}

void ResizableDialog::showEvent(QShowEvent* event) {
  if (!initialised_) {
    initialised_ = true;
    setMinimumSize(size());
    QSettings settings = ProgramSettings::store();
    settings.beginGroup(settingsGroup());
    const int cx = settings.value(QStringLiteral("CX"), 0).toInt();
    const int cy = settings.value(QStringLiteral("CY"), 0).toInt();
    if (cx != 0 && cy != 0)
      resize(QSize(cx, cy).expandedTo(minimumSize()));
    initialisedSize_ = size();
  }
  QDialog::showEvent(event);
}

void ResizableDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const QSize now = event->size();
  if (lastClientSize_.isValid()) {
    const int dx = now.width() - lastClientSize_.width();
    const int dy = now.height() - lastClientSize_.height();
    for (const Anchor& anchor : anchors_) {
      if (!anchor.control)
        continue;
      QRect rect = anchor.control->geometry();
      if (anchor.flags & StretchRight)
        rect.setRight(rect.right() + dx);
      else if (anchor.flags & MoveRight)
        rect.translate(dx, 0);
      if (anchor.flags & StretchDown)
        rect.setBottom(rect.bottom() + dy);
      else if (anchor.flags & MoveDown)
        rect.translate(0, dy);
      anchor.control->setGeometry(rect);
    }
  }
  lastClientSize_ = now;
}

void ResizableDialog::done(int result) {
  // Only a size the user made is worth remembering.
  if (initialised_ && size() != initialisedSize_) {
    QSettings settings = ProgramSettings::store();
    settings.beginGroup(settingsGroup());
    settings.setValue(QStringLiteral("CX"), width());
    settings.setValue(QStringLiteral("CY"), height());
  }
  QDialog::done(result);
}
