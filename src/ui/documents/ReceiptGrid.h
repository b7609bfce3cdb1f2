#pragma once

#include "documents/DocumentGrid.h"

class Interaction;
class Receipt;

// The grid of a receipt: its norm, bitumen, skip volume, form factor and
// five test values in fixed rows, then one row per material with its share
// and the share's MIN and MAX. It is the only view with commands: add and
// remove a material, optimise the composition, write the report.
//
// Its cells in ReceiptGrid.cpp; its actions (a norm or material chosen, the
// optimisation, the reports) in ReceiptGridActions.cpp.
class ReceiptGrid : public DocumentGrid {
  Q_OBJECT

public:
  static constexpr int ColumnCount = 4;
  enum Row {
    NormRow = 1,
    BitumenRow,
    SkipVolumeRow,
    FormFactorRow,
    FirstTestValueRow,
    FirstEntryRow = 10,
  };
  enum Column { ShareColumn = 1, MinShareColumn, MaxShareColumn };

  ReceiptGrid(DocumentWindow* ownerWindow, const WindowServices& services);

  void fillGrid() override;
  void documentChanged(const std::string& id, std::uint32_t flags, std::int32_t index) override;
  void cellActivated(int row, int col) override;
  void cellEdited(int row, int col) override;
  void focusCellChanged(int row, int col) override;
  QString editName(int row, int col) const override;

  // The entry whose row holds the focus cell, or -1; kept after its row is deleted.
  int selectedEntry() const { return selectedEntry_; }

  // The receipt's commands, reached through the command table.
  void addMaterial();
  // The entry that moves into the removed row's place is the next one removed.
  void removeSelectedMaterial();
  bool hasSelectedEntry() const { return selectedEntry_ != -1; }
  void optimize();
  void writeReport();
  // The same report as a PDF file the user names, with no office window left open.
  void writePdfReport();
  // The receipt's price against closeness (TradeoffWindow.h).
  void showTradeoff();

private:
  Receipt& receipt() const;
  // The norm cell's colour and tooltip: its name whole, and where the mix
  // leaves the norm's envelope, which turns the cell OutsideTint.
  void markNormCell();
  Interaction& interaction() const;
  // The chosen document's id after the chooser of kind ran; empty for nothing chosen.
  std::string choose(int kind) const;

  int selectedEntry_ = -1;
};
