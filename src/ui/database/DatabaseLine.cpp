#include "database/DatabaseLine.h"

#include <QResizeEvent>

#include <algorithm>

namespace {

// About forty characters: enough to tell the server, the rest in the tooltip.
constexpr int WidestChars = 40;

} // namespace

DatabaseLine::DatabaseLine(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("databaseLine"));
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void DatabaseLine::setLine(const QString& line, const QString& detail) {
  whole_ = line;
  setToolTip(detail.isEmpty() ? line : line + QLatin1Char('\n') + detail);
  updateGeometry();
  elide();
}

QSize DatabaseLine::minimumSizeHint() const {
  const QSize least = QLabel::minimumSizeHint();
  return {fontMetrics().averageCharWidth() * 8, least.height()};
}

QSize DatabaseLine::sizeHint() const {
  const int widest = fontMetrics().averageCharWidth() * WidestChars;
  return {std::min(fontMetrics().horizontalAdvance(whole_) + 2 * margin() + 4, widest),
          QLabel::sizeHint().height()};
}

void DatabaseLine::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void DatabaseLine::elide() {
  setText(fontMetrics().elidedText(whole_, Qt::ElideMiddle, contentsRect().width()));
}
