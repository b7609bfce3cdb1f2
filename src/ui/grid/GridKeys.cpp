#include "grid/GridKeys.h"

#include <QKeyEvent>

Move moveForKey(const QKeyEvent& key) {
  if (key.modifiers() & (Qt::AltModifier | Qt::ControlModifier))
    return Move::None;
  switch (key.key()) {
  case Qt::Key_Tab:
    return (key.modifiers() & Qt::ShiftModifier) ? Move::Previous : Move::Next;
  case Qt::Key_Backtab:
    return Move::Previous;
  case Qt::Key_Up:
    return Move::Up;
  case Qt::Key_Down:
    return Move::Down;
  case Qt::Key_Left:
    return Move::Left;
  case Qt::Key_Right:
    return Move::Right;
  case Qt::Key_PageUp:
    return Move::PageUp;
  case Qt::Key_PageDown:
    return Move::PageDown;
  default:
    return Move::None;
  }
}

bool isEnter(const QKeyEvent& key) {
  return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

bool isJumpKey(int key) {
  switch (key) {
  case Qt::Key_Home:
  case Qt::Key_End:
  case Qt::Key_Up:
  case Qt::Key_Down:
  case Qt::Key_Left:
  case Qt::Key_Right:
  case Qt::Key_PageUp:
  case Qt::Key_PageDown:
    return true;
  default:
    return false;
  }
}
