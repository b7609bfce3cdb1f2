#include "batch/AnalysisPanel.h"

#include "graph/GraphView.h"
#include "documents/ReceiptWindow.h"
#include "library/LibraryMessages.h"
#include "platform/QtText.h"
#include "Receipt.h"

#include <QFuture>
#include <QPlainTextEdit>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>

AnalysisPanel::AnalysisPanel(QWidget* parent)
    : QDockWidget(QStringLiteral("Анализ"), parent), text_(new QPlainTextEdit(this)) {
  // Its place and visibility are kept with the other bars' by this name.
  setObjectName(QStringLiteral("AnalysisPanel"));
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text_->setFocusPolicy(Qt::ClickFocus);
  setWidget(text_);
  // Edits come in bursts (a paste, an optimisation's shares): one analysis after them.
  delay_.setSingleShot(true);
  delay_.setInterval(50);
  connect(&delay_, &QTimer::timeout, this, &AnalysisPanel::start);
  showLines({QStringLiteral("Откройте рецепт, чтобы увидеть анализ его состава.")});
}

AnalysisPanel::~AnalysisPanel() { detach(); }

void AnalysisPanel::follow(ReceiptWindow* frame) {
  Receipt* receipt = frame && frame->shownDocument()
                         ? static_cast<Receipt*>(frame->shownDocument().get())
                         : nullptr;
  if (static_cast<QObject*>(frame) == frame_.data() && receipt == receipt_ && (frame || !receipt_))
    return;
  detach();
  frame_ = frame;
  graph_ = frame ? frame->graphPane() : nullptr;
  receipt_ = receipt;
  if (!receipt_) {
    ++pending_;
    shown_ = pending_;
    showLines({QStringLiteral("Откройте рецепт, чтобы увидеть анализ его состава.")});
    return;
  }
  held_ = frame->shownDocument();
  receipt_->addObserver(*this);
  connect(frame_, &QObject::destroyed, this, [this] {
    frame_ = nullptr;
    follow(nullptr);
  });
  schedule();
}

void AnalysisPanel::detach() {
  if (receipt_)
    receipt_->removeObserver(*this);
  held_ = DocRef();
  if (frame_)
    disconnect(frame_, nullptr, this, nullptr);
  if (graph_)
    graph_->setNearestMix(std::nullopt);
  receipt_ = nullptr;
  frame_ = nullptr;
  graph_ = nullptr;
}

void AnalysisPanel::nameChanged(const std::string&) { schedule(); }

void AnalysisPanel::changed(const std::string&, std::uint32_t, std::int32_t) { schedule(); }

void AnalysisPanel::schedule() {
  ++pending_;
  delay_.start();
}

void AnalysisPanel::start() {
  if (!receipt_)
    return;
  const std::uint64_t generation = pending_;
  // The copy is taken here, on the window's thread; the worker sees nothing else.
  auto promise = std::make_shared<QPromise<CompositionAnalysis>>();
  QFuture<CompositionAnalysis> future = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start(
      [promise, analyse = analyse_, input = analysisInput(*receipt_)] {
        // An exception leaving a pool's thread ends the process; it is the result's instead.
        try {
          promise->addResult(analyse(input));
        } catch (...) {
          promise->setException(std::current_exception());
        }
        releaseAnalysisMemory();
        promise->finish();
      });
  future.then(this, [this, generation](QFuture<CompositionAnalysis> done) {
    // A result older than the receipt as it is now is dropped: a newer one is on its way.
    if (generation != pending_)
      return;
    shown_ = generation;
    try {
      show(done.result());
    } catch (const std::exception& error) {
      showFailure(errorText(error));
    } catch (...) {
      showFailure(QStringLiteral("неизвестная ошибка"));
    }
    emit analysed();
  });
}

void AnalysisPanel::showFailure(const QString& what) {
  showLines({QStringLiteral("Анализ не удался: %1.").arg(what)});
  if (graph_)
    graph_->setNearestMix(std::nullopt);
}

void AnalysisPanel::show(const CompositionAnalysis& analysis) {
  QStringList lines;
  for (const std::string& line : analysisLines(analysis))
    lines.append(toQt(line));
  showLines(lines);
  if (graph_)
    graph_->setNearestMix(analysis.nearestGrading);
}

void AnalysisPanel::showLines(const QStringList& lines) { text_->setPlainText(lines.join('\n')); }

QStringList AnalysisPanel::lines() const { return text_->toPlainText().split('\n'); }
