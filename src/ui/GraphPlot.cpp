#include "GraphPlot.h"

#include "Corridor.h"
#include "FormatValue.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

const QColor EnvelopeGreen(0, 192, 0);
const QColor CorridorRed(255, 0, 0);

// A damaged library value must not turn into an undefined pixel position.
double drawable(double percent) {
  if (!std::isfinite(percent))
    return 0;
  return std::clamp(percent, -1000.0, 1000.0);
}

// The envelope's outline: lower bounds from the finest sieve up, upper bounds back down.
QPolygon outline(const std::array<int, SieveCount>& x, const GraphPlot::Area& plot,
                 const Grading& lower, const Grading& upper) {
  QPolygon points;
  for (int i = 0; i < SieveCount; ++i)
    points << QPoint(x[i], GraphPlot::valueY(plot, lower[i]));
  for (int i = SieveCount - 1; i >= 0; --i)
    points << QPoint(x[i], GraphPlot::valueY(plot, upper[i]));
  points << points.front();
  return points;
}

// The hatching of a DiagCrossPattern brush as shapes, cut to the area: the
// pattern's pixels are those with x - y or x + y + 1 a multiple of 8, and a
// strip one pixel wide along each such diagonal holds exactly their centres.
QPainterPath crossHatch(const QPainterPath& area) {
  constexpr int Spacing = 8;
  const QRect box = area.boundingRect().toAlignedRect();
  const double top = box.top() - 1.0;
  const double bottom = box.bottom() + 2.0;
  const auto multipleBelow = [](double v) { return std::floor(v / Spacing) * Spacing; };
  QPainterPath strips;
  // Where the strips cross they overlap: winding keeps the crossing filled.
  strips.setFillRule(Qt::WindingFill);
  // x - y in [c - 0.5, c + 0.5] for c = 0 mod 8.
  for (double c = multipleBelow(box.left() - bottom - 1); c <= box.right() - top + 1; c += Spacing)
    strips.addPolygon(QPolygonF({{top + c - 0.5, top},
                                 {top + c + 0.5, top},
                                 {bottom + c + 0.5, bottom},
                                 {bottom + c - 0.5, bottom}}));
  // x + y in [d + 0.5, d + 1.5] for d = 7 mod 8.
  for (double d = multipleBelow(box.left() + top - 2) - 1; d <= box.right() + bottom + 1;
       d += Spacing)
    strips.addPolygon(QPolygonF({{d + 0.5 - top, top},
                                 {d + 1.5 - top, top},
                                 {d + 1.5 - bottom, bottom},
                                 {d + 0.5 - bottom, bottom}}));
  return strips.intersected(area);
}

// SVG Tiny, the profile Qt's generator declares, has neither the patterns nor
// the masks Qt writes for a hatched brush; some viewers draw those as a black
// block. A picture in it gets the hatching as plain shapes instead.
bool hatchesAsShapes(const QPainter& painter) {
  const QPaintEngine* engine = painter.paintEngine();
  return engine && engine->type() == QPaintEngine::SVG;
}

} // namespace

GraphPlot::GraphPlot() : background_(QColor(255, 255, 255)), curveColour_(0, 0, 255) {}

GraphPlot::~GraphPlot() = default;

void GraphPlot::setEnvelope(const Grading& lower, const Grading& upper) {
  lower_ = lower;
  upper_ = upper;
}

void GraphPlot::clearEnvelope() {
  lower_.reset();
  upper_.reset();
}

GraphPlot::Area GraphPlot::plotArea(const QRect& client) {
  const int right = client.x() + client.width();
  const int bottom = client.y() + client.height();
  return Area{client.x() + 30, client.y() + 20, right - 20, bottom - 20};
}

std::array<int, SieveCount> GraphPlot::sieveX(const Area& plot) {
  const double finest = SieveSeries.front();
  const double coarsest = SieveSeries.back();
  const double span = std::log2(coarsest / finest);
  std::array<int, SieveCount> raw{};
  for (int i = 0; i < SieveCount; ++i) {
    const double t = std::log2(coarsest / SieveSeries[i]) / span;
    raw[i] = static_cast<int>(plot.right - plot.width() * t);
  }
  // Mirrored so that the coarse sieves stand on the left.
  std::array<int, SieveCount> x{};
  for (int i = 0; i < SieveCount; ++i)
    x[i] = raw[0] + raw[SieveCount - 1] - raw[i];
  return x;
}

int GraphPlot::valueY(const Area& plot, double percent) {
  return plot.bottom - static_cast<int>(plot.height() * drawable(percent) / 100);
}

int GraphPlot::gridY(const Area& plot, int k) { return plot.top + plot.height() * k / 10; }

void GraphPlot::paint(QPainter& painter, const QRect& client) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(client, background_);
  const Area plot = plotArea(client);
  x_ = sieveX(plot);
  drawLabels(painter, client, plot);
  if (lower_ && upper_)
    drawEnvelope(painter, plot);
  if (curve_)
    drawCurve(painter, plot, *curve_, curveColour_);
  for (const NamedCurve& extra : extra_)
    drawCurve(painter, plot, extra.values, extra.colour);
  if (nearest_)
    drawNearest(painter, plot);
  drawGrid(painter, plot);
  drawCost(painter, client);
  if (!extra_.empty())
    drawLegend(painter, plot);
  painter.restore();
}

void GraphPlot::drawLabels(QPainter& painter, const QRect& client, const Area& plot) const {
  const int bottom = client.y() + client.height();
  for (int i = 0; i < count_; ++i)
    painter.drawText(QRect(x_[i] - 20, plot.bottom, 40, bottom - plot.bottom),
                     Qt::AlignCenter | Qt::TextSingleLine, QString::fromLatin1(SieveLabels[i]));
  // "%u " keeps one blank between the number and the axis.
  const int blank = painter.fontMetrics().horizontalAdvance(QLatin1Char(' '));
  for (int k = 1; k <= 10; ++k) {
    const int top = plot.bottom - plot.height() * k / 10;
    painter.drawText(QRect(client.x(), top, plot.left - client.x() - blank, bottom - top),
                     Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, QString::number(k * 10));
  }
}

void GraphPlot::drawEnvelope(QPainter& painter, const Area& plot) const {
  painter.save();
  QPainterPath path;
  path.addPolygon(outline(x_, plot, *lower_, *upper_));
  path.closeSubpath();
  if (hatchesAsShapes(painter))
    painter.fillPath(crossHatch(path), EnvelopeGreen);
  else
    painter.fillPath(path, QBrush(EnvelopeGreen, Qt::DiagCrossPattern));
  painter.setPen(QPen(EnvelopeGreen, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
  if (factor_) {
    Grading narrowLower{};
    Grading narrowUpper{};
    for (int i = 0; i < SieveCount; ++i) {
      const auto [lo, hi] = corridor(*factor_, (*lower_)[i], (*upper_)[i]);
      narrowLower[i] = std::clamp(lo, 0.0, 100.0);
      narrowUpper[i] = std::clamp(hi, 0.0, 100.0);
    }
    painter.setPen(QPen(CorridorRed, 1));
    painter.drawPolyline(outline(x_, plot, narrowLower, narrowUpper));
  }
  painter.restore();
}

void GraphPlot::drawCurve(QPainter& painter, const Area& plot, const Grading& curve,
                          const QColor& colour) const {
  painter.save();
  painter.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPoint at(x_[0], valueY(plot, curve[0]));
  for (int i = 1; i < count_; ++i) {
    const QPoint next(x_[i], valueY(plot, curve[i]));
    // A segment that ends at nothing passing is left out; the pen only moves.
    if (curve[i] > 0)
      painter.drawLine(at, next);
    at = next;
    // Coarser sieves than the first one passing everything add nothing to see.
    if (curve[i] >= 100)
      break;
  }
  painter.restore();
}

void GraphPlot::drawNearest(QPainter& painter, const Area& plot) const {
  painter.save();
  painter.setPen(QPen(curveColour_, 2, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
  QPolygon points;
  for (int i = 0; i < count_; ++i)
    points << QPoint(x_[i], valueY(plot, (*nearest_)[i]));
  painter.drawPolyline(points);
  painter.restore();
}

void GraphPlot::drawGrid(QPainter& painter, const Area& plot) const {
  painter.save();
  painter.setPen(QPen(Qt::black, 1));
  for (int i = 0; i < count_; ++i)
    painter.drawLine(x_[i], plot.top, x_[i], plot.bottom);
  for (int k = 0; k <= 10; ++k) {
    const int y = gridY(plot, k);
    painter.drawLine(plot.left, y, plot.right, y);
  }
  painter.restore();
}

void GraphPlot::drawCost(QPainter& painter, const QRect& client) const {
  if (!cost_ || !(*cost_ > 0))
    return;
  const QString text =
      QStringLiteral(" Стоимость ММ на тонну смеси (без битума): ") + formatValue(*cost_);
  painter.drawText(client, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
}

void GraphPlot::drawLegend(QPainter& painter, const Area& plot) const {
  // Top right, where the fine sieves leave the plot empty; over the grid, so
  // drawn on white to stay readable.
  const QFontMetrics metrics = painter.fontMetrics();
  const int sample = 24;
  const int gap = 6;
  const int line = metrics.height();
  const int widest = std::max(1, plot.width() / 2 - sample - 3 * gap);
  int textWidth = 0;
  std::vector<QString> names;
  for (const NamedCurve& extra : extra_) {
    names.push_back(metrics.elidedText(extra.name, Qt::ElideRight, widest));
    textWidth = std::max(textWidth, metrics.horizontalAdvance(names.back()));
  }
  const int width = gap + sample + gap + textWidth + gap;
  const int height = gap + line * static_cast<int>(names.size()) + gap;
  const QRect box(plot.right - width - gap, plot.top + gap, width, height);
  painter.save();
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(background_);
  painter.drawRect(box);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const int top = box.top() + gap + line * static_cast<int>(i);
    const int middle = top + line / 2;
    painter.setPen(QPen(extra_[i].colour, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(box.left() + gap, middle, box.left() + gap + sample, middle);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawText(QRect(box.left() + 2 * gap + sample, top, textWidth, line),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, names[i]);
  }
  painter.restore();
}
