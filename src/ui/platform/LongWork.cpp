#include "platform/LongWork.h"

#include <QApplication>
#include <QProgressDialog>

#include <algorithm>
#include <climits>

namespace {

int showAfterMs = LongWork::ShowAfterMs;

// QProgressDialog counts in int; a total past it is counted in thousands.
int scaled(std::size_t value, std::size_t total) {
  return total > static_cast<std::size_t>(INT_MAX) ? static_cast<int>(value / 1000)
                                                   : static_cast<int>(value);
}

} // namespace

LongWork::LongWork(const QString& text, std::size_t total, Interaction* interaction)
    : text_(text), total_(std::max<std::size_t>(total, 1)), wait_(chosen(interaction)) {
  clock_.start();
}

LongWork::~LongWork() = default;

Interaction& LongWork::chosen(Interaction* interaction) {
  if (interaction)
    return *interaction;
  return own_.emplace(nullptr);
}

void LongWork::reached(std::size_t done) {
  if (!line_) {
    if (clock_.elapsed() < showAfterMs)
      return;
    line_ = std::make_unique<QProgressDialog>(text_, QString(), 0, scaled(total_, total_),
                                              QApplication::activeWindow());
    line_->setWindowTitle(QStringLiteral("Подождите"));
    line_->setWindowModality(Qt::ApplicationModal);
    line_->setMinimumDuration(0);
    line_->setAutoReset(false);
    line_->setAutoClose(false);
    line_->show();
  }
  // A modal progress dialog handles the events due, so the windows are drawn.
  line_->setValue(scaled(std::min(done, total_), total_));
}

void LongWork::setShowAfterForTests(int ms) { showAfterMs = ms < 0 ? ShowAfterMs : ms; }
