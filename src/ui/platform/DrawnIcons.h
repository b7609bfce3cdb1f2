#pragma once

#include <QIcon>

// The program's pictures, drawn as vectors at whatever size and pixel ratio
// they are asked for, so they stay sharp at any DPI.
enum class DrawnIcon {
  Application,
  Receipt,
  Material,
  Norm,
  NewReceipt,
  NewMaterial,
  NewNorm,
  Delete,
  AddMaterial,
  RemoveMaterial,
  Optimize,
  Report,
  About,
  Undo,
  Redo,
  Analysis,
  Tradeoff,
};

QIcon drawnIcon(DrawnIcon which);
