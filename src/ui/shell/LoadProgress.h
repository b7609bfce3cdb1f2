#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;

// The status bar's line while the libraries load: shown once a load has run
// for 0.3 s (a quick one passes unseen), then the count of documents read so
// far, re-read a few times a second, beside a busy bar.
class LoadProgress : public QWidget {
  Q_OBJECT

public:
  // documentsRead may be asked from the window's thread at any time.
  LoadProgress(std::function<std::uint64_t()> documentsRead, QWidget* parent = nullptr);

  void begin();
  void end();
  bool isRunning() const { return ticks_.isActive(); }
  QLabel* text() const { return text_; }

  static constexpr int ShownAfterMs = 300;

private:
  void tick();

  std::function<std::uint64_t()> documentsRead_;
  QLabel* text_;
  QProgressBar* bar_;
  QTimer ticks_;
  QElapsedTimer clock_;
};
