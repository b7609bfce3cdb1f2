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
  // On a receipt not wholly on the default series (its norm on another
  // series, or a material measured on one) the grid goes on with a column
  // for each of the norm's sieves, largest first: the envelope in the norm's
  // row, the mix in the next, each material's passing carried to the sieve
  // in its row. A carried value is in italics with the tooltip
  // InterpolatedTip; a sieve a material gives no value at says why.
  static constexpr int FirstSieveColumn = ColumnCount;
  static constexpr int MixRow = BitumenRow;
  static const QString InterpolatedTip;
  int sieveColumnCount() const { return sieveColumns_; }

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

  // The sieve block (ReceiptGridSieves.cpp): laid out anew when the number
  // of its columns changes, else its cells rewritten.
  int wantedSieveColumns() const;
  void fillSieves();
  void writeSieveCells();

  int selectedEntry_ = -1;
  int sieveColumns_ = 0;
  bool filling_ = false;
};
