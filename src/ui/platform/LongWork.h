#pragma once

#include "platform/QtInteraction.h"

#include <QElapsedTimer>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>

class Interaction;
class QProgressDialog;

// A change of many documents at once (an import, its undo or redo): the busy
// cursor for all of it and, once it has run ShowAfter, a progress line with
// what is being done, moved on between the slices of the work. The window is
// drawn again only there, while everything is in a consistent state; the line
// is application-modal, so nothing typed or clicked meanwhile starts another
// change.
class LongWork {
public:
  static constexpr int ShowAfterMs = 300;

  // interaction shows the busy cursor; none shows the program's own.
  LongWork(const QString& text, std::size_t total, Interaction* interaction = nullptr);
  ~LongWork();
  LongWork(const LongWork&) = delete;
  LongWork& operator=(const LongWork&) = delete;

  // done of the total is done: the line appears or moves on when it is due.
  // Called with 0 before the first slice, it is there from the start when due at once.
  void reached(std::size_t done);

  // For tests: the line appears at the first reached() after ms (ShowAfterMs when negative).
  static void setShowAfterForTests(int ms);

private:
  Interaction& chosen(Interaction* interaction);

  QString text_;
  std::size_t total_;
  std::optional<QtInteraction> own_; // made before wait_, which it outlives
  WaitCursor wait_;
  QElapsedTimer clock_;
  std::unique_ptr<QProgressDialog> line_;
};
