#include "TradeoffWindow.h"

#include "CChildFrame.h"
#include "FormatValue.h"
#include "QtText.h"
#include "Receipt.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr double Reach = 8;  // pixels from a point that still take it
constexpr int Margin = 64;   // room for the axes' numbers
constexpr int TopMargin = 24;

const char* const Title = "Цена и близость";

} // namespace

TradeoffWindow* TradeoffWindow::showFor(CChildFrame* frame) {
  auto* window = frame->findChild<TradeoffWindow*>(QString(), Qt::FindDirectChildrenOnly);
  if (!window)
    window = new TradeoffWindow(frame, frame->shownDocument());
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

TradeoffWindow::TradeoffWindow(CChildFrame* frame, const DocRef& receipt)
    : QWidget(frame, Qt::Window), frame_(frame), receipt_(receipt) {
  setWindowTitle(QStringLiteral("%1 — %2").arg(QString::fromUtf8(Title), toQt(receipt_->name())));
  setMouseTracking(true);
  setMinimumSize(420, 300);
  resize(640, 420);
  receipt_->addObserver(*this);
  recompute();
}

TradeoffWindow::~TradeoffWindow() { receipt_->removeObserver(*this); }

Receipt& TradeoffWindow::receipt() const { return static_cast<Receipt&>(*receipt_.get()); }

void TradeoffWindow::nameChanged(const std::string&) {
  setWindowTitle(QStringLiteral("%1 — %2").arg(QString::fromUtf8(Title), toQt(receipt_->name())));
}

// A share typed, a price changed: the curve is worked out once the change is whole.
void TradeoffWindow::changed(const std::string&, std::uint32_t, std::int32_t) {
  scheduleRecompute();
}

void TradeoffWindow::scheduleRecompute() {
  if (pending_)
    return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] { recompute(); });
}

void TradeoffWindow::recompute() {
  pending_ = false;
  curve_ = formFactorCurve(analysisInput(receipt()));
  releaseAnalysisMemory();
  const std::vector<CurvePoint> points = drawnPoints();
  if (!points.empty()) {
    lowX_ = highX_ = points.front().at;
    lowY_ = highY_ = points.front().cost;
    for (const CurvePoint& p : points) {
      lowX_ = std::min(lowX_, p.at);
      highX_ = std::max(highX_, p.at);
      lowY_ = std::min(lowY_, p.cost);
      highY_ = std::max(highY_, p.cost);
    }
    if (!(highX_ > lowX_))
      highX_ = lowX_ + 0.1;
    if (!(highY_ > lowY_))
      highY_ = lowY_ + 1;
  }
  update();
}

std::vector<CurvePoint> TradeoffWindow::drawnPoints() const {
  std::vector<CurvePoint> points = curve_.points;
  points.insert(points.end(), curve_.beyond.begin(), curve_.beyond.end());
  if (curve_.current)
    points.push_back(*curve_.current);
  return points;
}

QString TradeoffWindow::message() const {
  const char* said = curveMessage(curve_.status);
  return said ? QString::fromUtf8(said) : QString();
}

QRectF TradeoffWindow::plotArea() const {
  return QRectF(Margin, TopMargin, std::max(10, width() - Margin - 24),
                std::max(10, height() - TopMargin - Margin));
}

QPointF TradeoffWindow::placeOf(const CurvePoint& point) const {
  const QRectF area = plotArea();
  return {area.left() + (point.at - lowX_) / (highX_ - lowX_) * area.width(),
          area.bottom() - (point.cost - lowY_) / (highY_ - lowY_) * area.height()};
}

std::optional<CurvePoint> TradeoffWindow::pointAt(const QPointF& pos) const {
  std::optional<CurvePoint> nearest;
  double best = Reach;
  for (const CurvePoint& p : drawnPoints()) {
    const QPointF d = placeOf(p) - pos;
    const double distance = std::hypot(d.x(), d.y());
    if (distance <= best) {
      best = distance;
      nearest = p;
    }
  }
  return nearest;
}

QString TradeoffWindow::describe(const CurvePoint& point) const {
  QString text = QStringLiteral("Формфактор %1, стоимость %2")
                     .arg(QString::number(point.at, 'f', 4), formatValue(point.cost));
  const Receipt& r = receipt();
  for (std::size_t k = 0; k < point.shares.size() && static_cast<int>(k) < r.entryCount(); ++k)
    text += QStringLiteral("\n%1: %2 %")
                .arg(toQt(r.materialNameAt(static_cast<int>(k))), formatValue(point.shares[k]));
  return text;
}

void TradeoffWindow::adopt(const CurvePoint& point) {
  Receipt& r = receipt();
  if (static_cast<int>(point.shares.size()) != r.entryCount())
    return;
  frame_->recordEdit(QStringLiteral("цена и близость"), [&] {
    // Past 1 the factor stays the receipt's, as the widening leaves it.
    if (point.at <= 1)
      r.setFormFactor(point.at);
    for (int k = 0; k < r.entryCount(); ++k)
      r.setShare(k, point.shares[static_cast<std::size_t>(k)]);
    r.recomputePrice();
  });
}

void TradeoffWindow::mouseMoveEvent(QMouseEvent* event) {
  if (const auto p = pointAt(event->position()))
    QToolTip::showText(event->globalPosition().toPoint(), describe(*p), this);
  else
    QToolTip::hideText();
}

void TradeoffWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return;
  if (const auto p = pointAt(event->position()))
    adopt(*p);
}

void TradeoffWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  painter.setRenderHint(QPainter::Antialiasing);
  const QString said = message();
  if (!said.isEmpty()) {
    painter.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, said);
    return;
  }
  const QRectF area = plotArea();
  painter.setPen(palette().text().color());
  painter.drawRect(area);
  const QFontMetrics metrics = painter.fontMetrics();
  const auto label = [&](double x, double y, const QString& text, Qt::Alignment align) {
    const QRectF box(x - 60, y - metrics.height() / 2.0, 120, metrics.height());
    painter.drawText(box, align | Qt::AlignVCenter, text);
  };
  label(area.left(), area.bottom() + metrics.height(), QString::number(lowX_, 'f', 2),
        Qt::AlignHCenter);
  label(area.right(), area.bottom() + metrics.height(), QString::number(highX_, 'f', 2),
        Qt::AlignHCenter);
  // Where the receipt's own range of factors ends and the widening's points begin.
  if (lowX_ < 1 && highX_ > 1) {
    const double x = placeOf(CurvePoint{1.0, lowY_, {}, false}).x();
    painter.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + 4));
    if (x - area.left() > 60 && area.right() - x > 60)
      label(x, area.bottom() + metrics.height(), QStringLiteral("1.00"), Qt::AlignHCenter);
  }
  label(area.center().x(), area.bottom() + 2.2 * metrics.height(),
        QStringLiteral("Формфактор"), Qt::AlignHCenter);
  painter.drawText(QRectF(0, area.bottom() - metrics.height() / 2.0, Margin - 4, metrics.height()),
                   Qt::AlignRight | Qt::AlignVCenter, formatValue(lowY_));
  painter.drawText(QRectF(0, area.top() - metrics.height() / 2.0, Margin - 4, metrics.height()),
                   Qt::AlignRight | Qt::AlignVCenter, formatValue(highY_));
  painter.drawText(QRectF(area.left(), 2, area.width(), TopMargin - 4),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Стоимость минеральной части на тонну смеси"));

  QPainterPath line;
  for (std::size_t i = 0; i < curve_.points.size(); ++i) {
    const QPointF at = placeOf(curve_.points[i]);
    if (i == 0)
      line.moveTo(at);
    else
      line.lineTo(at);
  }
  painter.setPen(QPen(QColor(0, 90, 170), 2));
  painter.drawPath(line);
  painter.setBrush(QColor(0, 90, 170));
  for (const CurvePoint& p : curve_.points)
    painter.drawEllipse(placeOf(p), 3, 3);
  for (const CurvePoint& p : curve_.beyond)
    painter.drawEllipse(placeOf(p), 4, 4);
  painter.setBrush(Qt::NoBrush);
  if (curve_.knee) {
    const QPointF at = placeOf(curve_.points[*curve_.knee]);
    painter.setPen(QPen(QColor(200, 100, 0), 2));
    painter.drawRect(QRectF(at.x() - 6, at.y() - 6, 12, 12));
    painter.drawText(at + QPointF(8, -8), QStringLiteral("Излом"));
  }
  if (curve_.current) {
    const QPointF at = placeOf(*curve_.current);
    painter.setPen(QPen(QColor(180, 0, 0), 2));
    painter.drawEllipse(at, 7, 7);
    // Left of its mark and below, the knee's name being right of its own and above.
    const QString name = QStringLiteral("Рецепт");
    painter.drawText(at + QPointF(-10 - metrics.horizontalAdvance(name), 4 + metrics.ascent()),
                     name);
  }
}
