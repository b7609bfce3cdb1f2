#include "platform/DrawnIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Every picture is drawn on a 16 x 16 grid, scaled to the target rectangle.
void drawSheet(QPainter& p, QColor fold) {
  QPainterPath sheet;
  sheet.moveTo(2.5, 0.5);
  sheet.lineTo(10, 0.5);
  sheet.lineTo(13.5, 4);
  sheet.lineTo(13.5, 15.5);
  sheet.lineTo(2.5, 15.5);
  sheet.closeSubpath();
  p.setPen(QPen(QColor(70, 70, 70), 1));
  p.setBrush(Qt::white);
  p.drawPath(sheet);
  p.setBrush(fold);
  p.drawPolygon(QPolygonF({QPointF(10, 0.5), QPointF(10, 4), QPointF(13.5, 4)}));
}

void drawFlask(QPainter& p, QPointF at, double scale) {
  p.save();
  p.translate(at);
  p.scale(scale, scale);
  QPainterPath flask;
  flask.moveTo(4, 0);
  flask.lineTo(8, 0);
  flask.lineTo(8, 4);
  flask.lineTo(12, 11);
  flask.lineTo(0, 11);
  flask.lineTo(4, 4);
  flask.closeSubpath();
  p.setPen(QPen(QColor(30, 60, 120), 1));
  p.setBrush(QColor(200, 230, 255));
  p.drawPath(flask);
  QPainterPath liquid;
  liquid.moveTo(2.3, 7);
  liquid.lineTo(9.7, 7);
  liquid.lineTo(12, 11);
  liquid.lineTo(0, 11);
  liquid.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 40, 40));
  p.drawPath(liquid);
  p.restore();
}

void drawStones(QPainter& p, QPointF at, double scale) {
  p.save();
  p.translate(at);
  p.scale(scale, scale);
  p.setPen(QPen(QColor(60, 45, 30), 0.8));
  p.setBrush(QColor(190, 150, 100));
  p.drawEllipse(QRectF(0, 5, 7, 5));
  p.setBrush(QColor(150, 150, 150));
  p.drawEllipse(QRectF(5, 4, 7, 6));
  p.setBrush(QColor(210, 180, 130));
  p.drawEllipse(QRectF(2.5, 0.5, 6, 5));
  p.restore();
}

void drawEnvelope(QPainter& p, QPointF at, double scale) {
  p.save();
  p.translate(at);
  p.scale(scale, scale);
  QPolygonF band({QPointF(0, 9), QPointF(4, 5), QPointF(10, 0), QPointF(10, 4), QPointF(4, 9),
                  QPointF(0, 11)});
  p.setPen(QPen(QColor(0, 120, 0), 0.8));
  p.setBrush(QColor(150, 220, 150));
  p.drawPolygon(band);
  p.restore();
}

void drawBadge(QPainter& p, QColor colour, bool plus) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(QRectF(8.5, 8.5, 7, 7));
  p.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(10, 12), QPointF(14, 12));
  if (plus)
    p.drawLine(QPointF(12, 10), QPointF(12, 14));
}

void drawReceipt(QPainter& p) {
  drawSheet(p, QColor(220, 220, 220));
  drawFlask(p, QPointF(4, 4), 0.66);
}

void drawMaterial(QPainter& p) { drawStones(p, QPointF(1, 3), 1.15); }

void drawNorm(QPainter& p) {
  drawSheet(p, QColor(220, 220, 220));
  drawEnvelope(p, QPointF(3.5, 4), 0.9);
}

void drawApplication(QPainter& p) {
  // A road under a sieve curve: what the program is about.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 60, 70));
  p.drawPolygon(QPolygonF({QPointF(5, 8), QPointF(11, 8), QPointF(16, 16), QPointF(0, 16)}));
  p.setPen(QPen(QColor(250, 220, 60), 1.2, Qt::DashLine, Qt::FlatCap));
  p.drawLine(QPointF(8, 8.5), QPointF(8, 16));
  p.setPen(QPen(QColor(0, 0, 230), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  QPainterPath curve;
  curve.moveTo(0.8, 6.5);
  curve.cubicTo(5, 6, 8, 1.5, 15.2, 0.8);
  p.drawPath(curve);
}

void drawDelete(QPainter& p) {
  p.setPen(QPen(QColor(200, 0, 0), 2.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(3, 3), QPointF(13, 13));
  p.drawLine(QPointF(13, 3), QPointF(3, 13));
}

void drawOptimize(QPainter& p) {
  // Falling cost bars with an arrow downwards.
  p.setPen(QPen(QColor(50, 50, 50), 0.8));
  p.setBrush(QColor(90, 160, 230));
  p.drawRect(QRectF(1, 3, 3, 12));
  p.drawRect(QRectF(5, 7, 3, 8));
  p.drawRect(QRectF(9, 11, 3, 4));
  p.setPen(QPen(QColor(0, 140, 0), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(QPointF(14, 1), QPointF(14, 9));
  p.setBrush(QColor(0, 140, 0));
  p.drawPolygon(QPolygonF({QPointF(11.5, 7.5), QPointF(16, 7.5), QPointF(13.75, 10.5)}));
}

void drawAnalysis(QPainter& p) {
  // A grading curve under a magnifying glass.
  p.setPen(QPen(QColor(0, 0, 200), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(1, 14), QPointF(4, 12), QPointF(7, 7), QPointF(10, 3)}));
  p.setPen(QPen(QColor(60, 60, 60), 1.2));
  p.setBrush(QColor(255, 255, 255, 160));
  p.drawEllipse(QRectF(6.5, 6.5, 6, 6));
  p.setPen(QPen(QColor(60, 60, 60), 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(11.8, 11.8), QPointF(15, 15));
}

void drawTradeoff(QPainter& p) {
  // Cost falling as the form factor grows, over two axes, its knee marked.
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.drawLine(QPointF(1.5, 1), QPointF(1.5, 14.5));
  p.drawLine(QPointF(1.5, 14.5), QPointF(15, 14.5));
  p.setPen(QPen(QColor(0, 0, 200), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(3, 2), QPointF(5, 7), QPointF(8, 10.5), QPointF(14, 12)}));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 30, 30));
  p.drawEllipse(QPointF(5, 7), 2, 2);
}

void drawReport(QPainter& p) {
  p.setPen(QPen(QColor(30, 90, 40), 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(1.5, 1.5, 13, 13));
  p.setBrush(QColor(30, 120, 60));
  p.drawRect(QRectF(1.5, 1.5, 13, 3.5));
  p.setPen(QPen(QColor(30, 90, 40), 0.7));
  for (double y : {8.0, 11.0})
    p.drawLine(QPointF(1.5, y), QPointF(14.5, y));
  for (double x : {6.0, 10.0})
    p.drawLine(QPointF(x, 5), QPointF(x, 14.5));
}

void drawAbout(QPainter& p) {
  p.setPen(QPen(QColor(20, 60, 160), 1));
  p.setBrush(QColor(60, 120, 220));
  p.drawEllipse(QRectF(1, 1, 14, 14));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(7, 3.3, 2.2, 2.2));
  p.drawRoundedRect(QRectF(7, 6.5, 2.2, 6.5), 0.6, 0.6);
}

// A half-turn arrow, pointing left for undo and, mirrored, right for redo.
void drawTurnArrow(QPainter& p, bool mirrored) {
  p.save();
  if (mirrored) {
    p.translate(16, 0);
    p.scale(-1, 1);
  }
  QPainterPath arc;
  arc.moveTo(4, 6);
  arc.cubicTo(9, 6, 14, 6.5, 14, 10.5);
  arc.cubicTo(14, 13, 11.5, 14, 9, 14);
  p.setPen(QPen(QColor(30, 80, 160), 2, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(arc);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 80, 160));
  p.drawPolygon(QPolygonF({QPointF(0.5, 6), QPointF(5.5, 1.5), QPointF(5.5, 10.5)}));
  p.restore();
}

void draw(DrawnIcon which, QPainter& p) {
  switch (which) {
  case DrawnIcon::Application:
    drawApplication(p);
    break;
  case DrawnIcon::Receipt:
    drawReceipt(p);
    break;
  case DrawnIcon::Material:
    drawMaterial(p);
    break;
  case DrawnIcon::Norm:
    drawNorm(p);
    break;
  case DrawnIcon::NewReceipt:
    drawReceipt(p);
    drawBadge(p, QColor(0, 150, 0), true);
    break;
  case DrawnIcon::NewMaterial:
    drawMaterial(p);
    drawBadge(p, QColor(0, 150, 0), true);
    break;
  case DrawnIcon::NewNorm:
    drawNorm(p);
    drawBadge(p, QColor(0, 150, 0), true);
    break;
  case DrawnIcon::Delete:
    drawDelete(p);
    break;
  case DrawnIcon::AddMaterial:
    drawStones(p, QPointF(0, 1), 1.0);
    drawBadge(p, QColor(0, 150, 0), true);
    break;
  case DrawnIcon::RemoveMaterial:
    drawStones(p, QPointF(0, 1), 1.0);
    drawBadge(p, QColor(200, 0, 0), false);
    break;
  case DrawnIcon::Optimize:
    drawOptimize(p);
    break;
  case DrawnIcon::Report:
    drawReport(p);
    break;
  case DrawnIcon::About:
    drawAbout(p);
    break;
  case DrawnIcon::Analysis:
    drawAnalysis(p);
    break;
  case DrawnIcon::Tradeoff:
    drawTradeoff(p);
    break;
  case DrawnIcon::Undo:
    drawTurnArrow(p, false);
    break;
  case DrawnIcon::Redo:
    drawTurnArrow(p, true);
    break;
  }
}

class DrawnIconEngine : public QIconEngine {
public:
  explicit DrawnIconEngine(DrawnIcon which) : which_(which) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const double side = std::min(rect.width(), rect.height());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
    painter->scale(side / 16.0, side / 16.0);
    if (mode == QIcon::Disabled)
      painter->setOpacity(0.35);
    draw(which_, *painter);
    painter->restore();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    QPixmap pm(size * scale);
    pm.setDevicePixelRatio(scale);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pm;
  }

  QIconEngine* clone() const override { return new DrawnIconEngine(which_); }

private:
  DrawnIcon which_;
};

} // namespace

QIcon drawnIcon(DrawnIcon which) { return QIcon(new DrawnIconEngine(which)); }
