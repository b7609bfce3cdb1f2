#pragma once

#include "SieveGrading.h"
#include "Sieves.h"

#include <QBrush>
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>
#include <vector>

class QFontMetrics;
class QPainter;

// The grading graph: cumulative percent passing against a logarithmic sieve
// axis, coarse sieves on the left; or, as its second view, against sieve size
// to the power 0.45 from the origin, fine sieves on the left, with the
// maximum density line. It draws only what it was given, as
// values: whoever shows a document gives them afresh before each paint.
class GraphPlot {
public:
  // The rectangle the curves live in, edges as a window rectangle has them:
  // right and bottom are one past the last pixel of the client area.
  struct Area {
    int left, top, right, bottom;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
  };

  GraphPlot();
  virtual ~GraphPlot();

  // The series the gradings are on, the default eleven unless set; the axis
  // and its labels come from it.
  void setSieves(const SieveSet& sieves);
  const SieveSet& sieves() const { return sieves_; }
  void setCurve(const Grading& values) { curve_ = sieveGrading(values); interpolated_ = 0; }
  // A curve on the series set: bit s of interpolated marks sieve s's value as
  // carried from another series, drawn with InterpolatedMarker's ring and
  // named in a legend line.
  void setCurve(const SieveGrading& values, std::uint16_t interpolated);
  std::uint16_t interpolated() const { return interpolated_; }
  static const QString InterpolatedLegend;
  // Sieves where the curve has no value (bit s for sieve s), with the reason:
  // the curve breaks there and the reason stands under the ring's legend
  // line. None unless set; setCurve clears them.
  void setMissing(std::uint16_t missing, const QString& reason);
  std::uint16_t missing() const { return missing_; }
  const std::optional<SieveGrading>& curve() const { return curve_; }
  QStringList legendLines() const;
  void setEnvelope(const Grading& lower, const Grading& upper);
  void setEnvelope(const SieveGrading& lower, const SieveGrading& upper);
  // No envelope and so no corridor either, as for a receipt without a norm.
  void clearEnvelope();
  void setCost(double value) { cost_ = value; }
  void setFactor(double value) { factor_ = value; }
  // A second grading drawn dashed over the first: the analysis's nearest
  // possible mix, on the plot's series (one of another count is not drawn).
  void setNearestMix(const std::optional<SieveGrading>& values) { nearest_ = values; }
  const std::optional<SieveGrading>& nearestMix() const { return nearest_; }
  // More mixes, each drawn as the curve is in its own colour and named in a
  // legend at the top right: the comparison of receipts. None by default.
  struct NamedCurve {
    Grading values;
    QColor colour;
    QString name;
  };
  void setExtraCurves(std::vector<NamedCurve> curves) { extra_ = std::move(curves); }

  enum class Scale { SemiLog, Power045 };
  void setScale(Scale scale) { scale_ = scale; }
  Scale scale() const { return scale_; }
  // The sieve of the nominal maximum size the 0.45 view draws its maximum
  // density line to: found on the curve, or on the middle of the envelope
  // where the curve has none (a norm, an empty receipt).
  std::optional<int> nominalSieve() const;
  // The maximum density line's ends in the 0.45 view: the origin and 100 % at
  // the nominal maximum size; none without that size.
  std::optional<std::pair<QPoint, QPoint>> densityLine(const Area& plot) const;
  // What the 0.45 view writes at its bottom right: the line's size and the rule that found it.
  QStringList densityLegend() const;

  // Draws the whole graph into client (its own white background included).
  void paint(QPainter& painter, const QRect& client);

  // A text of the graph: drawn into box with flags; ink is where its letters
  // land, which no other text may come near.
  struct Label {
    QRect box;
    int flags;
    QString text;
    QRect ink;
  };
  // The cost line at the top, when there is a cost to show.
  std::optional<Label> costLabel(const QFontMetrics& metrics, const QRect& client) const;
  // The axis labels a paint draws: a label that would come closer than a blank
  // to the cost line or to a label already placed is left out, the ends of
  // the sieve axis placed first, then the sieves from coarse to fine, then the
  // percent lines: all of them, every second, every fifth or the top one,
  // the first of these whose labels stand apart.
  std::vector<Label> axisLabels(const QFontMetrics& metrics, const QRect& client) const;
  // The least client size whose labels still read: every sieve an octave
  // from its neighbours labelled, every other percent line, and the cost line
  // whole when withCost.
  static QSize readableSize(const QFontMetrics& metrics, bool withCost);

  // The geometry of one paint, for the drawing and for whoever checks it.
  static Area plotArea(const QRect& client);
  static std::array<int, SieveCount> sieveX(const Area& plot);
  // The 0.45 view's: the origin at the left edge, the coarsest sieve at the right.
  static std::array<int, SieveCount> powerSieveX(const Area& plot);
  // The same on any series.
  static std::array<int, MaxSieveCount> sieveX(const Area& plot, const SieveSet& sieves);
  static std::array<int, MaxSieveCount> powerSieveX(const Area& plot, const SieveSet& sieves);
  // The positions of the scale shown, on the plot's series.
  std::array<int, MaxSieveCount> positions(const Area& plot) const;
  // The centres of the rings on the interpolated points of the curve.
  std::vector<QPoint> interpolatedPoints(const Area& plot) const;
  static int valueY(const Area& plot, double percent);
  // Where the horizontal grid line of k·10 % lies, k from 0 (top) to 10.
  static int gridY(const Area& plot, int k);

  int count() const { return count_; }
  const std::array<int, MaxSieveCount>& x() const { return x_; }
  QColor curveColour() const { return curveColour_; }

private:
  void drawLabels(QPainter& painter, const QRect& client) const;
  void drawEnvelope(QPainter& painter, const Area& plot) const;
  void drawCurve(QPainter& painter, const Area& plot, std::span<const double> curve,
                 const QColor& colour, std::uint16_t missing = 0) const;
  void drawInterpolated(QPainter& painter, const Area& plot) const;
  void drawNearest(QPainter& painter, const Area& plot) const;
  void drawGrid(QPainter& painter, const Area& plot) const;
  void drawCost(QPainter& painter, const QRect& client) const;
  void drawLegend(QPainter& painter, const Area& plot) const;
  void drawDensityLine(QPainter& painter, const Area& plot) const;
  void drawDensityLegend(QPainter& painter, const Area& plot) const;

  int count_ = SieveCount;
  SieveSet sieves_;
  std::uint16_t interpolated_ = 0;
  std::uint16_t missing_ = 0;
  QString missingReason_;
  QBrush background_;
  std::array<int, MaxSieveCount> x_{};
  std::optional<SieveGrading> curve_;
  std::optional<SieveGrading> upper_;
  std::optional<SieveGrading> lower_;
  QColor curveColour_;
  std::optional<double> cost_;
  std::optional<double> factor_;
  std::optional<SieveGrading> nearest_;
  std::vector<NamedCurve> extra_;
  Scale scale_ = Scale::SemiLog;
};
