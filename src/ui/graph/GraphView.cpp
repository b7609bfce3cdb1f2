#include "graph/GraphView.h"

#include "Material.h"
#include "Norm.h"
#include "Receipt.h"
#include "ReceiptSeries.h"
#include "platform/QtText.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

GraphView::GraphView(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("GraphView"));
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
  powerScale_ = new QAction(QStringLiteral("&График в степени 0,45"), this);
  powerScale_->setCheckable(true);
  connect(powerScale_, &QAction::triggered, this, [this](bool power) {
    setPowerScale(power);
    emit powerScaleChosen(power);
  });
}

void GraphView::setPowerScale(bool power) {
  plot_.setScale(power ? GraphPlot::Scale::Power045 : GraphPlot::Scale::SemiLog);
  powerScale_->setChecked(power);
  update();
}

void GraphView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(powerScale_);
  menu.exec(event->globalPos());
}

void GraphView::showMaterial(const Material& material) {
  read_ = [&material](GraphPlot& plot) {
    plot.setSieves(material.sieves());
    plot.setCurve(sieveGrading(material.measuredPassing()), 0);
  };
}

void GraphView::showNorm(const Norm& norm) {
  read_ = [&norm](GraphPlot& plot) {
    plot.setSieves(norm.sieves());
    plot.setEnvelope(sieveGrading(norm.lowerBounds()), sieveGrading(norm.upperBounds()));
  };
}

void GraphView::showReceipt(const Receipt& receipt) {
  showsCost_ = true;
  updateGeometry();
  read_ = [&receipt](GraphPlot& plot) {
    const ReceiptGradings gradings = receiptGradings(receipt);
    plot.setSieves(gradings.sieves);
    // Wholly on the default series the receipt's own mix and envelope are drawn, as always.
    const bool onDefault = gradings.sieves.isDefault() && gradings.interpolated == 0;
    if (onDefault)
      plot.setCurve(receipt.mixPassing());
    else {
      plot.setCurve(gradings.mix, gradings.interpolated);
      // A sieve no material reaches breaks the curve, and the legend says why.
      if (gradings.missing)
        plot.setMissing(gradings.missing, toQt(missingGradingText(receipt)));
    }
    // Without a norm the envelope is 0..100, which would hatch the whole plot as allowed.
    if (!receipt.norm())
      plot.clearEnvelope();
    else if (onDefault)
      plot.setEnvelope(receipt.envelopeLower(), receipt.envelopeUpper());
    else
      plot.setEnvelope(gradings.lower, gradings.upper);
    plot.setCost(receipt.mixPrice());
    plot.setFactor(receipt.formFactor());
  };
}

void GraphView::readDocument() {
  if (read_)
    read_(plot_);
}

bool GraphView::documentChanged(std::uint32_t flags) {
  if (!(flags & RepaintFlags))
    return false;
  update();
  return true;
}

void GraphView::setNearestMix(const std::optional<SieveGrading>& mix) {
  plot_.setNearestMix(mix);
  update();
}

QSize GraphView::sizeHint() const { return QSize(400, 150); }

QSize GraphView::minimumSizeHint() const {
  const int frame = 2 * frameWidth();
  return GraphPlot::readableSize(fontMetrics(), showsCost_) + QSize(frame, frame);
}

void GraphView::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  const QRect client = contentsRect();
  QPainter painter(this);
  painter.setClipRect(client);
  painter.translate(client.topLeft());
  paintGraph(painter, QRect(QPoint(0, 0), client.size()));
}

void GraphView::paintGraph(QPainter& painter, const QRect& rect) {
  painter.save();
  // A painter on a picture or a page starts with a black pen and a font sized
  // for its own resolution; the window's are taken, the font measured as here.
  QFont font = this->font();
  const QPaintDevice* device = painter.device();
  if (device && device->logicalDpiY() != logicalDpiY() && font.pointSizeF() > 0)
    font.setPointSizeF(font.pointSizeF() * logicalDpiY() / device->logicalDpiY());
  painter.setFont(font);
  painter.setPen(palette().color(foregroundRole()));
  readDocument();
  plot_.paint(painter, rect);
  painter.restore();
}

void GraphView::focusInEvent(QFocusEvent* event) {
  QFrame::focusInEvent(event);
  // The graph is never the place to type: hand the focus to the document window.
  QWidget* splitter = parentWidget();
  QWidget* frame = splitter ? splitter->parentWidget() : nullptr;
  if (frame)
    frame->setFocus(Qt::OtherFocusReason);
}
