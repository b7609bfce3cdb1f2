#include "shell/LoadProgress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>

LoadProgress::LoadProgress(std::function<std::uint64_t()> documentsRead, QWidget* parent)
    : QWidget(parent), documentsRead_(std::move(documentsRead)), text_(new QLabel(this)),
      bar_(new QProgressBar(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(text_);
  layout->addWidget(bar_);
  // No end is known before the files are read: the bar only says the load goes on.
  bar_->setRange(0, 0);
  bar_->setMaximumWidth(160);
  bar_->setTextVisible(false);
  ticks_.setInterval(100);
  connect(&ticks_, &QTimer::timeout, this, &LoadProgress::tick);
  hide();
}

void LoadProgress::begin() {
  clock_.start();
  ticks_.start();
}

void LoadProgress::end() {
  ticks_.stop();
  hide();
}

void LoadProgress::tick() {
  if (clock_.elapsed() < ShownAfterMs)
    return;
  const std::uint64_t read = documentsRead_();
  text_->setText(read == 0 ? QStringLiteral("Загрузка библиотек...")
                           : QStringLiteral("Загрузка библиотек: прочитано документов — %1")
                                 .arg(QLocale(QLocale::Russian).toString(qulonglong(read))));
  show();
}
