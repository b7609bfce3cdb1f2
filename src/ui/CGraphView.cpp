#include "CGraphView.h"

#include "Material.h"
#include "Norm.h"
#include "Receipt.h"

#include <QPainter>

CGraphView::CGraphView(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("CGraphView"));
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
}

void CGraphView::showMaterial(const Material& material) { plot_.bindCurve(&material.passing); }

void CGraphView::showNorm(const Norm& norm) { plot_.bindEnvelope(&norm.lower, &norm.upper); }

void CGraphView::showReceipt(const Receipt& receipt) {
  plot_.bindCurve(&receipt.mixPassing());
  plot_.bindEnvelope(&receipt.envelopeLower, &receipt.envelopeUpper);
  plot_.bindCost(&receipt.mixPrice);
  plot_.bindFactor(&receipt.formFactor);
}

bool CGraphView::documentChanged(std::uint32_t flags) {
  if (!(flags & RepaintFlags))
    return false;
  update();
  return true;
}

QSize CGraphView::sizeHint() const { return QSize(400, 150); }

void CGraphView::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  const QRect client = contentsRect();
  QPainter painter(this);
  painter.setClipRect(client);
  painter.translate(client.topLeft());
  plot_.paint(painter, QRect(QPoint(0, 0), client.size()));
}

void CGraphView::focusInEvent(QFocusEvent* event) {
  QFrame::focusInEvent(event);
  // The graph is never the place to type: hand the focus to the document window.
  QWidget* splitter = parentWidget();
  QWidget* frame = splitter ? splitter->parentWidget() : nullptr;
  if (frame)
    frame->setFocus(Qt::OtherFocusReason);
}
