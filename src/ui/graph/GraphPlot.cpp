#include "graph/GraphPlot.h"

#include "Corridor.h"
#include "PowerChart.h"
#include "grid/FormatValue.h"

#include <QPaintEngine>
#include <QFontMetrics>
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
QPolygon outline(const std::array<int, MaxSieveCount>& x, int count, const GraphPlot::Area& plot,
                 const SieveGrading& lower, const SieveGrading& upper) {
  QPolygon points;
  for (int i = 0; i < count; ++i)
    points << QPoint(x[static_cast<std::size_t>(i)], GraphPlot::valueY(plot, lower[i]));
  for (int i = count - 1; i >= 0; --i)
    points << QPoint(x[static_cast<std::size_t>(i)], GraphPlot::valueY(plot, upper[i]));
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

QString costText(double cost) {
  return QStringLiteral(" Стоимость ММ на тонну смеси (без битума): ") + formatValue(cost);
}

// The room kept between two texts of the graph: a blank, so that "20" and
// "15" never read as one number.
int textGap(const QFontMetrics& metrics) {
  return std::max(2, metrics.horizontalAdvance(QLatin1Char(' ')));
}

std::optional<GraphPlot::Label> labelIn(const QFontMetrics& metrics, const QRect& box, int flags,
                                        const QString& text) {
  // A window squeezed below its minimum leaves a label no room at all.
  if (box.width() <= 0 || box.height() <= 0)
    return std::nullopt;
  return GraphPlot::Label{box, flags, text, metrics.boundingRect(box, flags, text)};
}

bool apart(const QRect& ink, const std::vector<GraphPlot::Label>& placed, int gap) {
  const QRect near = ink.adjusted(-gap, -gap, gap, gap);
  return std::none_of(placed.begin(), placed.end(),
                      [&](const GraphPlot::Label& other) { return near.intersects(other.ink); });
}

void placeApart(std::vector<GraphPlot::Label>& placed, const std::optional<GraphPlot::Label>& label,
                int gap) {
  if (label && apart(label->ink, placed, gap))
    placed.push_back(*label);
}

// A sieve's size in its 40-pixel box under its line.
std::optional<GraphPlot::Label> sieveLabel(const QFontMetrics& metrics, const QRect& client,
                                           const GraphPlot::Area& plot, int x,
                                           const QString& text) {
  const int bottom = client.y() + client.height();
  return labelIn(metrics, QRect(x - 20, plot.bottom, 40, bottom - plot.bottom),
                 Qt::AlignCenter | Qt::TextSingleLine, text);
}

// k·10 % left of the axis, hanging below its line; "%u " keeps one blank
// between the number and the axis.
std::optional<GraphPlot::Label> percentLabel(const QFontMetrics& metrics, const QRect& client,
                                             const GraphPlot::Area& plot, int k) {
  const int bottom = client.y() + client.height();
  const int top = plot.bottom - plot.height() * k / 10;
  const int blank = metrics.horizontalAdvance(QLatin1Char(' '));
  return labelIn(metrics, QRect(client.x(), top, plot.left - client.x() - blank, bottom - top),
                 Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, QString::number(k * 10));
}

// Every step-th percent line is labelled: the finest step whose labels stand apart.
int percentStep(const QFontMetrics& metrics, const QRect& client, const GraphPlot::Area& plot,
                int gap) {
  for (int step : {1, 2, 5}) {
    std::vector<GraphPlot::Label> column;
    for (int k = step; k <= 10; k += step)
      placeApart(column, percentLabel(metrics, client, plot, k), gap);
    if (static_cast<int>(column.size()) == 10 / step)
      return step;
  }
  return 10;
}

} // namespace

GraphPlot::GraphPlot() : background_(QColor(255, 255, 255)), curveColour_(0, 0, 255) {}

GraphPlot::~GraphPlot() = default;

const QString GraphPlot::InterpolatedLegend = QStringLiteral("○ — интерполировано");

void GraphPlot::setSieves(const SieveSet& sieves) {
  sieves_ = sieves;
  count_ = sieves.count();
}

void GraphPlot::setCurve(const SieveGrading& values, std::uint16_t interpolated) {
  curve_ = values;
  interpolated_ = interpolated;
  missing_ = 0;
  missingReason_.clear();
}

void GraphPlot::setMissing(std::uint16_t missing, const QString& reason) {
  missing_ = missing;
  missingReason_ = missing ? reason : QString();
}

QStringList GraphPlot::legendLines() const {
  QStringList lines;
  if (interpolated_ & ~missing_)
    lines << InterpolatedLegend;
  if (missing_)
    lines << missingReason_;
  return lines;
}

void GraphPlot::setEnvelope(const Grading& lower, const Grading& upper) {
  lower_ = sieveGrading(lower);
  upper_ = sieveGrading(upper);
}

void GraphPlot::setEnvelope(const SieveGrading& lower, const SieveGrading& upper) {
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

namespace {

std::array<int, SieveCount> firstEleven(const std::array<int, MaxSieveCount>& x) {
  std::array<int, SieveCount> out{};
  std::copy_n(x.begin(), SieveCount, out.begin());
  return out;
}

} // namespace

std::array<int, SieveCount> GraphPlot::sieveX(const Area& plot) {
  return firstEleven(sieveX(plot, defaultSieves()));
}

std::array<int, SieveCount> GraphPlot::powerSieveX(const Area& plot) {
  return firstEleven(powerSieveX(plot, defaultSieves()));
}

std::array<int, MaxSieveCount> GraphPlot::sieveX(const Area& plot, const SieveSet& sieves) {
  const int count = sieves.count();
  const double finest = sieves.size(0);
  const double coarsest = sieves.size(count - 1);
  const double span = std::log2(coarsest / finest);
  std::array<int, MaxSieveCount> raw{};
  for (int i = 0; i < count; ++i) {
    // A series of one sieve has no span: it stands at the right.
    const double t = span > 0 ? std::log2(coarsest / sieves.size(i)) / span : 0.0;
    raw[static_cast<std::size_t>(i)] = static_cast<int>(plot.right - plot.width() * t);
  }
  // Mirrored so that the coarse sieves stand on the left.
  std::array<int, MaxSieveCount> x{};
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
    x[i] = raw[0] + raw[static_cast<std::size_t>(count - 1)] - raw[i];
  return x;
}

std::array<int, MaxSieveCount> GraphPlot::powerSieveX(const Area& plot, const SieveSet& sieves) {
  const int count = sieves.count();
  const double coarsest = sieves.size(count - 1);
  std::array<int, MaxSieveCount> x{};
  for (int i = 0; i < count; ++i)
    x[static_cast<std::size_t>(i)] =
        plot.left +
        static_cast<int>(plot.width() * PowerChart::axisFraction(sieves.size(i), coarsest));
  return x;
}

std::array<int, MaxSieveCount> GraphPlot::positions(const Area& plot) const {
  return scale_ == Scale::Power045 ? powerSieveX(plot, sieves_) : sieveX(plot, sieves_);
}

std::vector<QPoint> GraphPlot::interpolatedPoints(const Area& plot) const {
  std::vector<QPoint> points;
  if (!curve_)
    return points;
  const std::array<int, MaxSieveCount> x = positions(plot);
  // A sieve without a value has no point to ring.
  for (int i = 0; i < count_; ++i)
    if (((interpolated_ & ~missing_) >> i) & 1U)
      points.emplace_back(x[static_cast<std::size_t>(i)], valueY(plot, (*curve_)[i]));
  return points;
}

std::optional<int> GraphPlot::nominalSieve() const {
  if (curve_)
    if (const std::optional<int> sieve = PowerChart::nominalMaximumSieve(curve_->passing()))
      return sieve;
  if (!lower_ || !upper_)
    return std::nullopt;
  SieveGrading middle;
  middle.count = count_;
  for (int i = 0; i < count_; ++i)
    middle.values[static_cast<std::size_t>(i)] = ((*lower_)[i] + (*upper_)[i]) / 2;
  return PowerChart::nominalMaximumSieve(middle.passing());
}

std::optional<std::pair<QPoint, QPoint>> GraphPlot::densityLine(const Area& plot) const {
  const std::optional<int> sieve = nominalSieve();
  if (!sieve)
    return std::nullopt;
  const std::array<int, MaxSieveCount> x = powerSieveX(plot, sieves_);
  return std::pair{QPoint(plot.left, valueY(plot, 0)),
                   QPoint(x[static_cast<std::size_t>(*sieve)], valueY(plot, 100))};
}

QStringList GraphPlot::densityLegend() const {
  const std::optional<int> sieve = nominalSieve();
  if (!sieve)
    return {QStringLiteral("Линии максимальной плотности нет:"),
            QStringLiteral("номинальный наибольший размер"), QStringLiteral("вне ряда сит")};
  return {QStringLiteral("Линия максимальной плотности до %1 мм,")
              .arg(QString::fromStdString(sieves_.label(*sieve))),
          QStringLiteral("номинального наибольшего размера: на сито"),
          QStringLiteral("крупнее первого с полным остатком более 10 %")};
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
  x_ = positions(plot);
  drawLabels(painter, client);
  if (lower_ && upper_)
    drawEnvelope(painter, plot);
  if (scale_ == Scale::Power045)
    drawDensityLine(painter, plot);
  if (curve_)
    drawCurve(painter, plot, curve_->passing(), curveColour_, missing_);
  for (const NamedCurve& extra : extra_)
    drawCurve(painter, plot, extra.values, extra.colour);
  // A nearest mix of another series has no place on these sieves.
  if (nearest_ && nearest_->count == count_)
    drawNearest(painter, plot);
  drawGrid(painter, plot);
  // Over the grid, so that a ring reads white inside.
  if ((interpolated_ | missing_) != 0)
    drawInterpolated(painter, plot);
  drawCost(painter, client);
  if (!extra_.empty())
    drawLegend(painter, plot);
  if (scale_ == Scale::Power045)
    drawDensityLegend(painter, plot);
  painter.restore();
}

void GraphPlot::drawLabels(QPainter& painter, const QRect& client) const {
  for (const Label& label : axisLabels(painter.fontMetrics(), client))
    painter.drawText(label.box, label.flags, label.text);
}

std::optional<GraphPlot::Label> GraphPlot::costLabel(const QFontMetrics& metrics,
                                                     const QRect& client) const {
  if (!cost_ || !(*cost_ > 0))
    return std::nullopt;
  return labelIn(metrics, client, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                 costText(*cost_));
}

std::vector<GraphPlot::Label> GraphPlot::axisLabels(const QFontMetrics& metrics,
                                                    const QRect& client) const {
  const Area plot = plotArea(client);
  // A plot squeezed to nothing has no place to label.
  if (plot.width() <= 0 || plot.height() <= 0)
    return {};
  const std::array<int, MaxSieveCount> x = positions(plot);
  const auto label = [&](int i) {
    return sieveLabel(metrics, client, plot, x[static_cast<std::size_t>(i)],
                      QString::fromStdString(sieves_.label(i)));
  };
  const int gap = textGap(metrics);
  std::vector<Label> placed;
  const std::optional<Label> cost = costLabel(metrics, client);
  if (cost)
    placed.push_back(*cost);
  placeApart(placed, label(count_ - 1), gap);
  placeApart(placed, label(0), gap);
  for (int i = count_ - 2; i > 0; --i)
    placeApart(placed, label(i), gap);
  const int step = percentStep(metrics, client, plot, gap);
  for (int k = step; k <= 10; k += step)
    placeApart(placed, percentLabel(metrics, client, plot, k), gap);
  // The cost line is no axis label: drawn last, over the grid.
  if (cost)
    placed.erase(placed.begin());
  return placed;
}

QSize GraphPlot::readableSize(const QFontMetrics& metrics, bool withCost) {
  const int gap = textGap(metrics);
  const auto width = [&](int i) {
    return metrics.horizontalAdvance(QString::fromLatin1(SieveLabels[i]));
  };
  // Each labelled sieve beside the next coarser labelled one, an octave or
  // more away (15 mm, less than that from 20 mm, may go); the positions are
  // cut to whole pixels, hence the two more.
  const double span = std::log2(SieveSeries.back() / SieveSeries.front());
  double plotWidth = 0;
  int coarser = SieveCount - 1;
  for (int i = SieveCount - 2; i >= 0; --i) {
    const double octaves = std::log2(SieveSeries[coarser] / SieveSeries[i]);
    if (octaves < 0.95)
      continue;
    const double needed = (width(i) + width(coarser)) / 2.0 + gap + 2;
    plotWidth = std::max(plotWidth, needed * span / octaves);
    coarser = i;
  }
  // Every other percent line: five labels one above another from 20 to 100.
  const int plotHeight = 5 * (metrics.height() + gap + 1);
  const Area margins = plotArea(QRect());
  int least = static_cast<int>(std::ceil(plotWidth)) + margins.left - margins.right;
  if (withCost)
    least = std::max(least, metrics.horizontalAdvance(costText(99999.99)) + 2 * gap);
  return QSize(least, plotHeight + margins.top - margins.bottom);
}

void GraphPlot::drawEnvelope(QPainter& painter, const Area& plot) const {
  painter.save();
  QPainterPath path;
  path.addPolygon(outline(x_, count_, plot, *lower_, *upper_));
  path.closeSubpath();
  if (hatchesAsShapes(painter))
    painter.fillPath(crossHatch(path), EnvelopeGreen);
  else
    painter.fillPath(path, QBrush(EnvelopeGreen, Qt::DiagCrossPattern));
  painter.setPen(QPen(EnvelopeGreen, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
  if (factor_) {
    SieveGrading narrowLower;
    SieveGrading narrowUpper;
    narrowLower.count = narrowUpper.count = count_;
    for (int i = 0; i < count_; ++i) {
      const auto [lo, hi] = corridor(*factor_, (*lower_)[i], (*upper_)[i]);
      narrowLower.values[static_cast<std::size_t>(i)] = std::clamp(lo, 0.0, 100.0);
      narrowUpper.values[static_cast<std::size_t>(i)] = std::clamp(hi, 0.0, 100.0);
    }
    painter.setPen(QPen(CorridorRed, 1));
    painter.drawPolyline(outline(x_, count_, plot, narrowLower, narrowUpper));
  }
  painter.restore();
}

void GraphPlot::drawCurve(QPainter& painter, const Area& plot, std::span<const double> curve,
                          const QColor& colour, std::uint16_t missing) const {
  painter.save();
  painter.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const int count = std::min(count_, static_cast<int>(curve.size()));
  QPoint at(x_[0], valueY(plot, curve[0]));
  for (int i = 1; i < count; ++i) {
    const QPoint next(x_[static_cast<std::size_t>(i)], valueY(plot, curve[static_cast<std::size_t>(i)]));
    // A segment that ends at nothing passing is left out; the pen only moves.
    // So is one that touches a sieve without a value: its stand-in is no point.
    const bool broken = ((missing >> (i - 1)) | (missing >> i)) & 1U;
    if (curve[static_cast<std::size_t>(i)] > 0 && !broken)
      painter.drawLine(at, next);
    at = next;
    // Coarser sieves than the first one passing everything add nothing to see.
    if (curve[static_cast<std::size_t>(i)] >= 100)
      break;
  }
  painter.restore();
}

void GraphPlot::drawNearest(QPainter& painter, const Area& plot) const {
  painter.save();
  painter.setPen(QPen(curveColour_, 2, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
  QPolygon points;
  for (int i = 0; i < count_; ++i)
    points << QPoint(x_[static_cast<std::size_t>(i)], valueY(plot, (*nearest_)[i]));
  painter.drawPolyline(points);
  painter.restore();
}

void GraphPlot::drawGrid(QPainter& painter, const Area& plot) const {
  painter.save();
  painter.setPen(QPen(Qt::black, 1));
  for (std::size_t i = 0; i < static_cast<std::size_t>(count_); ++i)
    painter.drawLine(x_[i], plot.top, x_[i], plot.bottom);
  for (int k = 0; k <= 10; ++k) {
    const int y = gridY(plot, k);
    painter.drawLine(plot.left, y, plot.right, y);
  }
  // The 0.45 view's axis starts at size 0, where no sieve stands.
  if (scale_ == Scale::Power045)
    painter.drawLine(plot.left, plot.top, plot.left, plot.bottom);
  painter.restore();
}

void GraphPlot::drawCost(QPainter& painter, const QRect& client) const {
  if (const std::optional<Label> cost = costLabel(painter.fontMetrics(), client))
    painter.drawText(cost->box, cost->flags, cost->text);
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

void GraphPlot::drawInterpolated(QPainter& painter, const Area& plot) const {
  // A white ring on each carried point, so that it reads apart from a measured one.
  painter.save();
  painter.setPen(QPen(curveColour_, 2));
  painter.setBrush(background_);
  for (const QPoint& at : interpolatedPoints(plot))
    painter.drawEllipse(at, 4, 4);
  // Its legend at the top right, where the fine sieves leave the plot empty;
  // a long reason is cut short with an ellipsis rather than clipped.
  const QFontMetrics metrics = painter.fontMetrics();
  const int gap = 4;
  const int widest = std::max(1, plot.width() - 4 * gap);
  QStringList lines;
  int textWidth = 0;
  for (const QString& text : legendLines()) {
    lines << metrics.elidedText(text, Qt::ElideRight, widest);
    textWidth = std::max(textWidth, metrics.horizontalAdvance(lines.back()));
  }
  const int line = metrics.height();
  const int width = textWidth + 2 * gap;
  const QRect box(plot.right - gap - width, plot.top + gap, width,
                  line * static_cast<int>(lines.size()) + 2 * gap);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawRect(box);
  for (int i = 0; i < lines.size(); ++i)
    painter.drawText(QRect(box.left() + gap, box.top() + gap + line * i, textWidth, line),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines[i]);
  painter.restore();
}

void GraphPlot::drawDensityLine(QPainter& painter, const Area& plot) const {
  const auto line = densityLine(plot);
  if (!line)
    return;
  painter.save();
  painter.setPen(QPen(Qt::black, 2, Qt::DashLine));
  painter.drawLine(line->first, line->second);
  painter.restore();
}

void GraphPlot::drawDensityLegend(QPainter& painter, const Area& plot) const {
  // Bottom right, where this chart stays empty: every grading, the corridor
  // and the line are high at the coarse sieves. On white over the grid, cut
  // short with an ellipsis rather than clipped.
  const QFontMetrics metrics = painter.fontMetrics();
  const int gap = 4;
  const int widest = plot.width() - 4 * gap;
  if (widest <= 0)
    return;
  // One pixel between the lines, so that no two texts touch.
  const int line = metrics.height() + 1;
  // A pane squeezed below its readable height keeps the lines that fit in the plot.
  const int room = (plot.height() - 4 * gap) / line;
  QStringList lines;
  int textWidth = 0;
  for (const QString& text : densityLegend().mid(0, std::max(room, 0))) {
    lines << metrics.elidedText(text, Qt::ElideRight, widest);
    textWidth = std::max(textWidth, metrics.horizontalAdvance(lines.back()));
  }
  if (lines.isEmpty())
    return;
  const int width = textWidth + 2 * gap;
  const int height = line * static_cast<int>(lines.size()) + 2 * gap;
  const QRect box(plot.right - gap - width, plot.bottom - gap - height, width, height);
  painter.save();
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(background_);
  painter.drawRect(box);
  for (int i = 0; i < lines.size(); ++i)
    painter.drawText(QRect(box.left() + gap, box.top() + gap + line * i, textWidth, line),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines[i]);
  painter.restore();
}
