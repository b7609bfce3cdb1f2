#include "graph/GraphView.h"
#include "graph/GraphPlot.h"
#include "Material.h"
#include "Norm.h"
#include "Receipt.h"
#include "ReceiptSeries.h"
#include "platform/QtText.h"
#include "SieveSet.h"
#include "Storages.h"

#include <QApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>

#include <cmath>

#include <algorithm>
#include <vector>

namespace {

const QColor White(255, 255, 255);
const QColor Black(0, 0, 0);
const QColor Blue(0, 0, 255);
const QColor Green(0, 192, 0);
const QColor Red(255, 0, 0);

// A size whose plot height is not a multiple of ten, so the percent positions
// and the grid lines round differently, as they do in most windows.
const QRect Client(0, 0, 420, 273);

QImage render(GraphPlot& plot) {
  QImage image(Client.size(), QImage::Format_RGB32);
  image.fill(Qt::magenta);
  QPainter painter(&image);
  plot.paint(painter, Client);
  return image;
}

QColor pixel(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

int countOf(const QImage& image, const QColor& colour, QRect box = Client) {
  box &= image.rect();
  int n = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      n += pixel(image, x, y) == colour;
  return n;
}

// Within one pixel of (x, y): lines are drawn to the pixel, the test's midpoints need not be.
bool near(const QImage& image, int x, int y, const QColor& colour) {
  return countOf(image, colour, QRect(x - 1, y - 1, 3, 3)) > 0;
}

int notWhite(const QImage& image, QRect box) {
  box &= image.rect();
  int n = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      n += pixel(image, x, y) != White;
  return n;
}

// One text as a paint put it on the page: its letters' line box.
struct DrawnText {
  QString text;
  QRectF box;
};

// A paint device that draws nothing and keeps where every text of a paint lands.
class TextRecorder : public QPaintDevice {
public:
  TextRecorder(QSize size, int dpi) : size_(size), dpi_(dpi) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  const std::vector<DrawnText>& texts() const { return engine_.texts; }

protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
    case PdmWidth:
      return size_.width();
    case PdmHeight:
      return size_.height();
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
      return dpi_;
    case PdmDepth:
      return 32;
    case PdmDevicePixelRatioScaled:
      return static_cast<int>(devicePixelRatioFScale());
    default:
      return 1;
    }
  }

private:
  struct Engine : QPaintEngine {
    Engine() : QPaintEngine(AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
      texts.push_back({item.text(), QRectF(p.x(), p.y() - item.ascent(), item.width(),
                                           item.ascent() + item.descent())});
    }
    Type type() const override { return User; }
    std::vector<DrawnText> texts;
  };
  QSize size_;
  int dpi_;
  mutable Engine engine_;
};

std::vector<DrawnText> drawnTexts(GraphPlot& plot, QSize size) {
  const QImage screenLike(1, 1, QImage::Format_RGB32);
  TextRecorder recorder(size, screenLike.logicalDpiY());
  QPainter painter(&recorder);
  painter.setFont(QApplication::font());
  plot.paint(painter, QRect(QPoint(0, 0), size));
  painter.end();
  return recorder.texts();
}

const QString costText = QStringLiteral(" Стоимость ММ на тонну смеси (без битума): 1234.50");

bool drawn(const std::vector<DrawnText>& texts, const QString& text) {
  return std::any_of(texts.begin(), texts.end(),
                     [&](const DrawnText& drawn) { return drawn.text == text; });
}

} // namespace

// The graph is checked where its own geometry says each thing must be drawn.
class TestGraphPlot : public QObject {
  Q_OBJECT

  GraphPlot::Area area = GraphPlot::plotArea(Client);
  std::array<int, SieveCount> x = GraphPlot::sieveX(area);

  int y(double percent) const { return GraphPlot::valueY(area, percent); }
  bool onGridRow(int row) const {
    for (int k = 0; k <= 10; ++k)
      if (std::abs(GraphPlot::gridY(area, k) - row) <= 1)
        return true;
    return false;
  }
  int between(int i, int j) const { return (x[i] + x[j]) / 2; }

private slots:
  void geometry() {
    QCOMPARE(area.left, 30);
    QCOMPARE(area.top, 20);
    QCOMPARE(area.right, 400);
    QCOMPARE(area.bottom, 253);
    // Coarse sieves on the left, the finest on the right edge, logarithmic between.
    QCOMPARE(x[10], area.left);
    QCOMPARE(x[0], area.right);
    QCOMPARE(x[9], 30 + int(std::ceil(370 * std::log2(40 / 20.0) / std::log2(40 / 0.071))));
    QVERIFY(std::is_sorted(x.rbegin(), x.rend()));
    QCOMPARE(y(0), 253);
    QCOMPARE(y(100), 20);
    QCOMPARE(y(50), 253 - 116);
    QCOMPARE(GraphPlot::gridY(area, 5), 20 + 116);
  }

  void emptyPlotHasLabelsAndGridOnly() {
    GraphPlot plot;
    const QImage image = render(plot);
    QCOMPARE(countOf(image, Qt::magenta), 0);
    for (int i = 0; i < SieveCount; ++i) {
      QCOMPARE(pixel(image, x[i], (area.top + area.bottom) / 2), Black);
      // 15 mm, too close to 20 mm at this width, may be left out.
      QVERIFY2(i == 8 || notWhite(image,
                                  QRect(x[i] - 20, area.bottom + 2, 40, 273 - area.bottom - 2)) > 0,
               SieveLabels[i]);
    }
    for (int k = 0; k <= 10; ++k)
      QCOMPARE(pixel(image, between(5, 6), GraphPlot::gridY(area, k)), Black);
    // "10 " to "100 " hang below their lines, right of nothing but left of the plot; no "0".
    for (int k = 1; k <= 10; ++k)
      QVERIFY(notWhite(image, QRect(0, area.bottom - 233 * k / 10 + 1, area.left, 10)) > 0);
    QCOMPARE(notWhite(image, QRect(0, area.bottom + 1, 12, 273 - area.bottom)), 0);
    QCOMPARE(countOf(image, Blue) + countOf(image, Green) + countOf(image, Red), 0);
  }

  // Whatever the size, no two texts of the graph touch: a label that would
  // is left out, the cost line never is.
  void labelsNeverTouch_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("power");
    QTest::newRow("squeezed to a strip, as tiles left it") << QSize(400, 10) << false;
    QTest::newRow("a low pane") << QSize(420, 60) << false;
    QTest::newRow("narrow") << QSize(160, 273) << false;
    QTest::newRow("the test's size") << Client.size() << false;
    QTest::newRow("a tile of a wide screen") << QSize(700, 300) << false;
    QTest::newRow("the least readable")
        << GraphPlot::readableSize(QFontMetrics(QApplication::font()), true) << false;
    QTest::newRow("maximised") << QSize(1500, 800) << false;
    // The 0.45 view crowds the fine sieves together and adds its legend.
    QTest::newRow("0.45, a low pane") << QSize(420, 60) << true;
    QTest::newRow("0.45, narrow") << QSize(160, 273) << true;
    QTest::newRow("0.45, the test's size") << Client.size() << true;
    QTest::newRow("0.45, the least readable")
        << GraphPlot::readableSize(QFontMetrics(QApplication::font()), true) << true;
  }
  void labelsNeverTouch() {
    QFETCH(QSize, size);
    QFETCH(bool, power);
    GraphPlot plot;
    plot.setCurve({5, 12, 20, 30, 45, 60, 80, 92, 97, 100, 100});
    plot.setCost(1234.5);
    plot.setScale(power ? GraphPlot::Scale::Power045 : GraphPlot::Scale::SemiLog);
    const std::vector<DrawnText> texts = drawnTexts(plot, size);
    QVERIFY(drawn(texts, costText));
    for (std::size_t i = 0; i < texts.size(); ++i)
      for (std::size_t j = i + 1; j < texts.size(); ++j) {
        // Grown by half a pixel, so texts that only touch overlap too.
        const QRectF a = texts[i].box.adjusted(-0.5, -0.5, 0.5, 0.5);
        QVERIFY2(!a.intersects(texts[j].box),
                 qPrintable(QStringLiteral("\"%1\" at (%2, %3) and \"%4\" at (%5, %6)")
                                .arg(texts[i].text)
                                .arg(texts[i].box.x())
                                .arg(texts[i].box.y())
                                .arg(texts[j].text)
                                .arg(texts[j].box.x())
                                .arg(texts[j].box.y())));
      }
  }

  // Labels are left out only for want of room: big, the graph has them all;
  // at its least readable size every sieve an octave from its neighbours and
  // every other percent line still have theirs.
  void labelsLeftOutOnlyForWantOfRoom() {
    GraphPlot plot;
    plot.setCost(1234.5);
    const std::vector<DrawnText> big = drawnTexts(plot, QSize(1500, 800));
    for (const char* label : SieveLabels)
      QVERIFY2(drawn(big, QString::fromLatin1(label)), label);
    for (int k = 1; k <= 10; ++k)
      QVERIFY2(drawn(big, QString::number(10 * k)), qPrintable(QString::number(10 * k)));

    const QSize least = GraphPlot::readableSize(QFontMetrics(QApplication::font()), true);
    const std::vector<DrawnText> small = drawnTexts(plot, least);
    for (const char* label : SieveLabels)
      QVERIFY2(drawn(small, QString::fromLatin1(label)) || QByteArray(label) == "15", label);
    for (int k = 2; k <= 10; k += 2)
      QVERIFY2(drawn(small, QString::number(10 * k)), qPrintable(QString::number(10 * k)));
    // The cost line reads whole.
    const auto cost = std::find_if(small.begin(), small.end(),
                                   [](const DrawnText& text) { return text.text == costText; });
    QVERIFY(cost != small.end());
    QVERIFY2(cost->box.left() >= 0 && cost->box.right() <= least.width(),
             qPrintable(QStringLiteral("%1 to %2 of %3")
                            .arg(cost->box.left())
                            .arg(cost->box.right())
                            .arg(least.width())));
  }

  // The 0.45 view: each sieve at its size to the power 0.45 from the origin
  // at the left edge, the grid standing on them and the curve joining them.
  void powerScalePlacesSievesAtTheirPower() {
    // 30 + ⌊370·(d/40)^0.45⌋, worked out for each sieve.
    const int expected[SieveCount] = {51, 59, 71, 87, 107, 136, 175, 228, 267, 300, 400};
    const Grading passing{5, 12, 20, 30, 45, 60, 80, 92, 97, 100, 100};
    GraphPlot plot;
    plot.setScale(GraphPlot::Scale::Power045);
    plot.setCurve(passing);
    const QImage image = render(plot);
    const std::array<int, SieveCount> at = GraphPlot::powerSieveX(area);
    for (int i = 0; i < SieveCount; ++i) {
      QCOMPARE(at[i], expected[i]);
      QCOMPARE(pixel(image, at[i], area.top + 2), Black);
    }
    // The axis at size 0, where no sieve stands.
    QCOMPARE(pixel(image, area.left, area.top + 2), Black);
    for (int i = 6; i + 1 < 9; ++i)
      QVERIFY2(near(image, (at[i] + at[i + 1]) / 2, (y(passing[i]) + y(passing[i + 1])) / 2, Blue),
               qPrintable(QStringLiteral("segment %1").arg(i)));
    // The semi-log graph is the default and stays as it was.
    GraphPlot semiLog;
    semiLog.setCurve(passing);
    QVERIFY(render(semiLog) != image);
    semiLog.setScale(GraphPlot::Scale::Power045);
    QCOMPARE(render(semiLog), image);
  }

  // The maximum density line runs from the origin to 100 % at the nominal
  // maximum size, one sieve above the first to retain more than 10 %: found
  // on the curve, or on the middle of the envelope where there is no curve.
  void theDensityLineEndsAtTheNominalMaximumSize_data() {
    QTest::addColumn<Grading>("curve");
    QTest::addColumn<Grading>("lower");
    QTest::addColumn<Grading>("upper");
    QTest::addColumn<int>("sieve"); // -1 for none
    QTest::addColumn<QString>("legend");
    const Grading none{};
    // 15 mm retains 20 %: 20 mm.
    QTest::newRow("a mix") << Grading{5, 12, 20, 30, 45, 60, 70, 75, 80, 95, 100} << none << none
                           << 9 << QStringLiteral("до 20 мм");
    // The middle passes 80 % at 10 mm and 92.5 at 15: 15 mm.
    QTest::newRow("a norm's middle") << none << Grading{2, 4, 8, 12, 18, 25, 35, 70, 85, 95, 100}
                                     << Grading{10, 14, 20, 28, 36, 45, 60, 90, 100, 100, 100} << 8
                                     << QStringLiteral("до 15 мм");
    // 40 mm itself retains 30 %: beyond the series, no line.
    QTest::newRow("coarser than the series") << Grading{1, 2, 3, 5, 8, 12, 20, 30, 45, 60, 70}
                                             << none << none << -1 << QStringLiteral("нет");
  }
  void theDensityLineEndsAtTheNominalMaximumSize() {
    QFETCH(Grading, curve);
    QFETCH(Grading, lower);
    QFETCH(Grading, upper);
    QFETCH(int, sieve);
    QFETCH(QString, legend);
    GraphPlot plot;
    plot.setScale(GraphPlot::Scale::Power045);
    if (curve != Grading{})
      plot.setCurve(curve);
    if (upper != Grading{})
      plot.setEnvelope(lower, upper);
    QVERIFY2(plot.densityLegend().front().contains(legend),
             qPrintable(plot.densityLegend().front()));
    const auto line = plot.densityLine(area);
    if (sieve < 0) {
      QVERIFY(!line);
      return;
    }
    QVERIFY(line);
    const QPoint end(GraphPlot::powerSieveX(area)[sieve], y(100));
    QCOMPARE(line->first, QPoint(area.left, y(0)));
    QCOMPARE(line->second, end);
    // Drawn dashed in black: most points along it are ink.
    const QImage image = render(plot);
    int inked = 0;
    for (int k = 1; k < 40; ++k) {
      const QPoint at = line->first + (end - line->first) * (k / 40.0);
      inked += near(image, at.x(), at.y(), Black);
    }
    QVERIFY2(inked > 20, qPrintable(QString::number(inked)));
    QVERIFY(plot.densityLegend().back().contains(QStringLiteral("полным остатком более 10 %")));
  }

  void materialCurve() {
    Grading passing{5, 12, 20, 30, 45, 60, 80, 92, 97, 100, 100};
    GraphPlot plot;
    plot.setCurve(passing);
    const QImage image = render(plot);
    for (int i = 0; i + 1 < 9; ++i) {
      const int mx = between(i, i + 1);
      const int my = (y(passing[i]) + y(passing[i + 1])) / 2;
      QVERIFY2(near(image, mx, my, Blue), qPrintable(QStringLiteral("segment %1").arg(i)));
    }
    // The curve ends at the first sieve passing everything: the 40 mm segment is not drawn.
    QCOMPARE(pixel(image, between(9, 10), area.top + 1), White);
    QCOMPARE(countOf(image, Green) + countOf(image, Red), 0);
    // No cost line for a material.
    QCOMPARE(notWhite(image, QRect(0, 0, 420, area.top - 3)), 0);
    // The grid lies on top of the curve.
    QCOMPARE(pixel(image, x[4], y(passing[4])), Black);
  }

  void materialCurveEdgeCases() {
    Grading nothing{};
    GraphPlot plot;
    plot.setCurve(nothing);
    QCOMPARE(countOf(render(plot), Blue), 0);

    Grading fine{40, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    plot.setCurve(fine);
    const QImage image = render(plot);
    QVERIFY(near(image, between(0, 1), (y(40) + y(100)) / 2, Blue));
    QCOMPARE(countOf(image, Blue, QRect(0, 0, x[1] - 2, 273)), 0);

    // A point at 0 is only moved to: the segment into it is missing, the one out of it is drawn.
    Grading gap{10, 20, 0, 40, 50, 60, 70, 80, 90, 95, 100};
    plot.setCurve(gap);
    const QImage gapped = render(plot);
    QVERIFY(near(gapped, between(0, 1), (y(10) + y(20)) / 2, Blue));
    QCOMPARE(countOf(gapped, Blue, QRect(x[2] + 3, y(0) - 40, x[1] - x[2] - 6, 30)), 0);
    QVERIFY(near(gapped, between(2, 3), (y(0) + y(40)) / 2, Blue));
  }

  void normEnvelope() {
    Grading lower{2, 4, 8, 12, 18, 26, 36, 50, 62, 75, 90};
    Grading upper{10, 14, 20, 28, 38, 50, 64, 78, 88, 96, 100};
    GraphPlot plot;
    plot.setEnvelope(lower, upper);
    const QImage image = render(plot);
    // Hatched inside: green lines with the background between them.
    const int mx = between(5, 6);
    const int my = (y(26) + y(50)) / 2;
    const QRect inside(mx - 5, my - 5, 11, 11);
    QVERIFY(countOf(image, Green, inside) > 5);
    QVERIFY(countOf(image, White, inside) > 5);
    // Outlined on both bounds.
    QVERIFY(near(image, mx, (y(lower[5]) + y(lower[6])) / 2, Green));
    QVERIFY(near(image, mx, (y(upper[5]) + y(upper[6])) / 2, Green));
    // Nothing outside it.
    QCOMPARE(countOf(image, Green, QRect(mx - 3, y(upper[6]) - 30, 7, 20)), 0);
    // The grid on top, and neither corridor, curve nor cost for a norm.
    QCOMPARE(pixel(image, x[5], my), Black);
    QCOMPARE(countOf(image, Red) + countOf(image, Blue), 0);
    QCOMPARE(notWhite(image, QRect(0, 0, 420, area.top - 3)), 0);
  }

  void receiptCorridorCurveAndCost_data() {
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("redLower");
    QTest::addColumn<double>("redUpper");
    QTest::newRow("narrowed to half") << 0.5 << 31.5 << 48.5;
    QTest::newRow("factor 1 redraws the outline") << 1.0 << 23.0 << 57.0;
  }

  void receiptCorridorCurveAndCost() {
    QFETCH(double, factor);
    QFETCH(double, redLower);
    QFETCH(double, redUpper);
    Grading lower;
    Grading upper;
    lower.fill(23);
    upper.fill(57);
    Grading mix{15, 25, 33, 38, 42, 45, 50, 60, 80, 100, 100};
    double cost = 1234.5;
    GraphPlot plot;
    plot.setCurve(mix);
    plot.setEnvelope(lower, upper);
    plot.setCost(cost);
    plot.setFactor(factor);
    const QImage image = render(plot);
    const int mx = between(8, 9) + 3;
    for (double bound : {redLower, redUpper}) {
      QVERIFY2(!onGridRow(y(bound)), "choose bounds off the grid lines");
      QCOMPARE(pixel(image, mx, y(bound)), Red);
    }
    QVERIFY(countOf(image, Green) > 0);
    // The curve goes over the envelope.
    QVERIFY(near(image, between(1, 2), (y(25) + y(33)) / 2, Blue));
    // The cost line stands centred at the top.
    QVERIFY(notWhite(image, QRect(150, 0, 120, area.top - 3)) > 0);
    QCOMPARE(notWhite(image, QRect(0, 0, 20, area.top - 3)), 0);

    plot.setCost(0);
    QCOMPARE(notWhite(render(plot), QRect(0, 0, 420, area.top - 3)), 0);
  }

  // A receipt draws its norm's envelope and corridor only while it has a norm:
  // without one its envelope is 0..100, which is no requirement to show.
  // A receipt on a 13-sieve norm draws on the norm's series: both views'
  // sieves where the sizes put them, each labelled with its size; a mix value
  // carried from a material measured on the default eleven wears a white ring
  // and the legend says what the ring means, which it does not say when
  // nothing is carried.
  void aReceiptOnAnotherSeriesDrawsItsSievesAndMarksWhatIsCarried() {
    const SieveSet series = standardSieveSets()[1].sieves;
    QCOMPARE(series.count(), 13);
    // Semi-log: ⌊400 − 370·log2(45/d)/log2(45/0.063)⌋, mirrored; 0.45: 30 + ⌊370·(d/45)^0.45⌋.
    const int semiLog[13] = {400, 362, 323, 284, 245, 206, 167, 128, 109, 89, 70, 51, 30};
    const int power[13] = {49, 56, 65, 78, 96, 121, 154, 200, 227, 262, 300, 345, 400};
    for (int i = 0; i < 13; ++i) {
      QCOMPARE(GraphPlot::sieveX(area, series)[static_cast<size_t>(i)], semiLog[i]);
      QCOMPARE(GraphPlot::powerSieveX(area, series)[static_cast<size_t>(i)], power[i]);
    }

    MaterialStorage materials;
    NormStorage norms;
    const NormRef norm = norms.lookupTyped(norms.create("ГОСТ Р 58406.1"));
    norm->setSieves(series);
    for (int s = 0; s < 13; ++s) {
      norm->setUpperBound(s, std::min(100.0, 20.0 + 8 * s));
      norm->setLowerBound(s, 5.0 * s);
    }
    const MaterialRef stone = materials.lookupTyped(materials.create("Щебень"));
    const Grading stonePassing{0, 0, 0, 0, 0, 0, 5, 30, 60, 90, 100};
    for (int s = SieveCount - 1; s >= 0; --s)
      stone->setPassing(s, stonePassing[s]);
    const MaterialRef sand = materials.lookupTyped(materials.create("Песок"));
    sand->setSieves(series);
    for (int s = 12; s >= 0; --s)
      sand->setMeasuredPassing(s, std::min(100.0, 8.0 * s + 4));
    ReceiptRef receipt(new Receipt({&materials, &norms}));
    receipt->setNorm(norm->id());
    receipt->addMaterial(sand->id());
    receipt->addMaterial(stone->id());
    receipt->setShare(0, 50);
    receipt->setShare(1, 50);

    GraphView view;
    view.resize(QSize(1500, 800));
    view.showReceipt(*receipt);
    view.readDocument();
    GraphPlot& plot = view.plot();
    QCOMPARE(plot.count(), 13);
    std::vector<DrawnText> texts = drawnTexts(plot, QSize(1500, 800));
    for (int s = 0; s < 13; ++s)
      QVERIFY2(drawn(texts, QString::fromStdString(series.label(s))), series.label(s).c_str());
    QVERIFY(!drawn(texts, QStringLiteral("0.071")));
    QVERIFY(drawn(texts, GraphPlot::InterpolatedLegend));
    plot.setScale(GraphPlot::Scale::Power045);
    texts = drawnTexts(plot, QSize(1500, 800));
    QVERIFY(drawn(texts, QStringLiteral("45")));
    QVERIFY(drawn(texts, QStringLiteral("0.063")));
    plot.setScale(GraphPlot::Scale::SemiLog);

    // Every sieve of the mix is carried: a ring, white inside, on each point.
    QCOMPARE(plot.interpolated(), std::uint16_t((1U << 13) - 1));
    const QImage image = render(plot);
    const GraphPlot::Area small = GraphPlot::plotArea(Client);
    const std::vector<QPoint> rings = plot.interpolatedPoints(small);
    QCOMPARE(rings.size(), std::size_t(13));
    for (const QPoint& at : rings) {
      QCOMPARE(pixel(image, at.x(), at.y()), White);
      QVERIFY(near(image, at.x() + 4, at.y(), Blue));
    }

    // Midway between the two finest points, on the segment joining them.
    const auto midway = [&](const std::vector<QPoint>& points, int a, int b) {
      return (points[static_cast<size_t>(a)] + points[static_cast<size_t>(b)]) / 2;
    };
    QVERIFY(near(image, midway(rings, 0, 1).x(), midway(rings, 0, 1).y(), Blue));

    // The stone passing 5 % at its finest sieve gives nothing at 0.063: the
    // curve breaks there, that point wears no ring, and the legend says why.
    stone->setPassing(0, 5);
    view.readDocument();
    QCOMPARE(plot.missing(), std::uint16_t(1));
    const QString reason = toQt(missingGradingText(*receipt));
    QVERIFY(reason.contains(QStringLiteral("0.063")));
    QCOMPARE(plot.legendLines(), QStringList({GraphPlot::InterpolatedLegend, reason}));
    const std::vector<QPoint> carried = plot.interpolatedPoints(small);
    QCOMPARE(carried.size(), std::size_t(12));
    const QImage broken = render(plot);
    const QPoint finest(GraphPlot::sieveX(small, series)[0],
                        GraphPlot::valueY(small, plot.curve()->passing()[0]));
    const QPoint gap = (finest + carried[0]) / 2;
    QVERIFY(!near(broken, gap.x(), gap.y(), Blue));
    QVERIFY(near(broken, midway(carried, 0, 1).x(), midway(carried, 0, 1).y(), Blue));
    QVERIFY(drawn(drawnTexts(plot, QSize(1500, 800)), reason));
    stone->setPassing(0, 0);

    // With the stone gone, nothing is carried: no ring and no legend.
    receipt->removeMaterial(1);
    view.readDocument();
    QCOMPARE(plot.interpolated(), std::uint16_t(0));
    QVERIFY(plot.interpolatedPoints(small).empty());
    QVERIFY(!drawn(drawnTexts(plot, QSize(1500, 800)), GraphPlot::InterpolatedLegend));
  }

  void aReceiptWithoutANormDrawsNoCorridor() {
    MaterialStorage materials;
    NormStorage norms;
    const MaterialRef sand = materials.lookupTyped(materials.create("Песок"));
    for (int s = SieveCount - 1; s >= 0; --s)
      sand->setPassing(s, 10.0 + 8 * s);
    const NormRef norm = norms.lookupTyped(norms.create("ГОСТ"));
    for (int s = SieveCount - 1; s >= 0; --s) {
      norm->setUpper(s, 30.0 + 7 * s);
      norm->setLower(s, 5.0 + 7 * s);
    }
    ReceiptRef receipt(new Receipt({&materials, &norms}));
    receipt->addMaterial(sand->id());
    receipt->setShare(0, 100);
    GraphView view;
    view.resize(Client.size());
    view.showReceipt(*receipt);
    const auto drawn = [&view](const QColor& colour) {
      return countOf(view.grab().toImage().convertToFormat(QImage::Format_RGB32), colour);
    };
    QVERIFY(drawn(Blue) > 0);
    QCOMPARE(drawn(Green), 0);
    QCOMPARE(drawn(Red), 0);
    receipt->setNorm(norm->id());
    QVERIFY(drawn(Green) > 0);
    QVERIFY(drawn(Red) > 0);
    receipt->clearNorm();
    QCOMPARE(drawn(Green), 0);
    QCOMPARE(drawn(Red), 0);
  }

  void viewRepaintsOnTheGraphBitsOnly() {
    Material material;
    const Grading passing = {5, 12, 20, 30, 45, 60, 80, 92, 97, 100, 100};
    for (int s = SieveCount - 1; s >= 0; --s)
      material.setPassing(s, passing[s]);
    GraphView view;
    view.resize(420, 200);
    view.showMaterial(material);
    // Read at each paint: what the document holds now is what the next paint draws.
    material.setPassing(0, 50);
    const QImage shown = view.grab().toImage();
    QVERIFY(countOf(shown, Blue) > 0);

    struct PaintCounter : QObject {
      int paints = 0;
      bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
      }
    } counter;
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.installEventFilter(&counter);
    // Repaints are posted events: whatever was asked for is painted once they are handled.
    const auto handlePosted = [] {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    };
    handlePosted();
    counter.paints = 0;
    for (std::uint32_t flags :
         {std::uint32_t(BitumenChanged), std::uint32_t(ShareChanged | MaterialNameChanged),
          std::uint32_t(ResidueChanged)})
      QVERIFY(!view.documentChanged(flags));
    handlePosted();
    QCOMPARE(counter.paints, 0);
    for (std::uint32_t flags :
         {std::uint32_t(CurveChanged), std::uint32_t(EnvelopeChanged),
          std::uint32_t(PriceChanged | BitumenChanged), std::uint32_t(FormFactorChanged)}) {
      counter.paints = 0;
      QVERIFY(view.documentChanged(flags));
      QTRY_VERIFY(counter.paints > 0);
    }
    QCOMPARE(view.focusPolicy(), Qt::NoFocus);
  }
};

QTEST_MAIN(TestGraphPlot)
#include "tst_graphplot.moc"
