#pragma once

#include "ChangeFlags.h"
#include "DocumentObserver.h"
#include "graph/GraphPlot.h"

#include <QFrame>

#include <cstdint>
#include <functional>

class Material;
class QAction;
class Norm;
class Receipt;

// The lower pane of a document window: the grading graph of its document.
// It takes no input; the focus goes on to the window that holds it. Bound to
// a document, it observes it and repaints on the bits it draws.
class GraphView : public QFrame, public DocumentObserver {
  Q_OBJECT

public:
  // The announcements that change what the graph shows.
  static constexpr std::uint32_t RepaintFlags =
      CurveChanged | EnvelopeChanged | PriceChanged | FormFactorChanged;

  explicit GraphView(QWidget* parent = nullptr);

  // The plot as last painted; readDocument() brings it up to the document first.
  GraphPlot& plot() { return plot_; }
  void readDocument();
  // Draws the document's graph into rect of any painter (this window, a
  // picture, a page) as this window draws it: read afresh, with the window's
  // pen and its font at the size the window shows it.
  void paintGraph(QPainter& painter, const QRect& rect);

  // What a window of the kind shows, read through the document's accessors
  // at each paint; done once, after the window has attached its document,
  // which outlives the graph.
  void showMaterial(const Material& material);
  void showNorm(const Norm& norm);
  void showReceipt(const Receipt& receipt);

  // Called with every announcement of the document; repaints only on
  // RepaintFlags and answers whether it did.
  bool documentChanged(std::uint32_t flags);
  void nameChanged(const std::string&) override {}
  void changed(const std::string&, std::uint32_t flags, std::int32_t) override {
    documentChanged(flags);
  }
  // The analysis's nearest possible mix, drawn dashed until it is taken away.
  void setNearestMix(const std::optional<SieveGrading>& mix);

  // The second view: sieve size to the power 0.45 with the maximum density
  // line. The context menu's check item toggles it and announces the choice.
  bool showsPowerScale() const { return plot_.scale() == GraphPlot::Scale::Power045; }
  void setPowerScale(bool power);
  QAction* powerScaleAction() const { return powerScale_; }

signals:
  void powerScaleChosen(bool power);

public:
  QSize sizeHint() const override;
  // Below this the labels no longer read: the window and the splitter keep the pane at least so
  // big.
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  GraphPlot plot_;
  std::function<void(GraphPlot&)> read_;
  bool showsCost_ = false;
  QAction* powerScale_;
};
