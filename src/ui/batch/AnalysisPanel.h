#pragma once

#include "CompositionAnalysis.h"
#include "DocRef.h"
#include "DocumentObserver.h"

#include <QDockWidget>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>

class GraphView;
class ReceiptWindow;
class QPlainTextEdit;
class Receipt;

// The dock under the child windows that explains the active receipt's
// optimisation: why it cannot be made, or what its prices and limits cost.
// It follows the receipt's announcements, analyses a copy on a worker thread
// and shows only the newest result, so typing never waits for it. It writes
// nothing to any document; the graph only gets the nearest mix to draw.
class AnalysisPanel : public QDockWidget, public DocumentObserver {
  Q_OBJECT

public:
  explicit AnalysisPanel(QWidget* parent = nullptr);
  ~AnalysisPanel() override;

  // The receipt window to follow, or none; the panel lets go of it when it goes.
  void follow(ReceiptWindow* frame);
  // The lines last shown (UTF-8 via Qt), for whoever checks them.
  QStringList lines() const;
  // Whether an analysis is asked for or running, whose result is not shown yet.
  bool busy() const { return pending_ != shown_; }
  // What analyses the copy on the worker: analyzeComposition, or a test's
  // stand-in. Whatever it throws is shown in the panel as the analysis' failure.
  using Analyse = std::function<CompositionAnalysis(const AnalysisInput&)>;
  void setAnalyse(Analyse analyse) { analyse_ = std::move(analyse); }

  void nameChanged(const std::string& id) override;
  void changed(const std::string& id, std::uint32_t flags, std::int32_t index) override;

signals:
  // A result reached the panel.
  void analysed();

private:
  void detach();
  void schedule();
  void start();
  void show(const CompositionAnalysis& analysis);
  void showFailure(const QString& what);
  void showLines(const QStringList& lines);

  Analyse analyse_ = analyzeComposition;
  QPlainTextEdit* text_;
  QTimer delay_;
  // Held as a QObject: the window is compared while it may be half destroyed,
  // when it is a ReceiptWindow no more.
  QPointer<QObject> frame_;
  QPointer<GraphView> graph_; // gone before its frame says it is
  Receipt* receipt_ = nullptr;
  // Held while followed: the frame lets go of the receipt before it says it is gone.
  DocRef held_;
  std::uint64_t pending_ = 0; // the generation last asked for
  std::uint64_t shown_ = 0;   // the generation whose result is on show
};
