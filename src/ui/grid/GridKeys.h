#pragma once

#include <Qt>

class QKeyEvent;

// What the grid's pieces share about its cells and keys: the item roles
// a cell keeps its drawing and editing state in, and how a key moves the focus cell.

enum GridRole {
  FormatRole = Qt::UserRole + 1,
  StateRole,
  OptionsRole,
  ListOnlyRole,
};

// Where an editor that ended by a key sends the focus cell next.
enum class Move { None, Next, Previous, Up, Down, Left, Right, PageUp, PageDown };

// The move a key asks of an editor that ends by it; None for any other key.
Move moveForKey(const QKeyEvent& key);
bool isEnter(const QKeyEvent& key);
// Keys that move the focus cell, which Ctrl must not turn into a lone highlight.
bool isJumpKey(int key);
