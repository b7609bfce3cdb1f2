#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGHUP and SIGINT (a logout, a shutdown, Ctrl+C) into a Qt
// signal on the main thread, so the program ends through its normal exit and
// saves the libraries. The handler only writes a byte into a pipe.
class TerminationSignals : public QObject {
  Q_OBJECT

public:
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;

  // False when the pipe or the handlers could not be set up.
  bool installed() const { return notifier_ != nullptr; }

signals:
  void received(int signalNumber);

private:
  void drain();

  QSocketNotifier* notifier_ = nullptr;
};
