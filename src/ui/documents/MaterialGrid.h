#pragma once

#include "documents/DocumentGrid.h"

class Material;

// The grid of a material: partial residues on the sieves, largest first,
// with the computed pan; below them the price, the mineral-powder flag, the
// two densities and the specific activity.
class MaterialGrid : public DocumentGrid {
  Q_OBJECT

public:
  static constexpr int RowCount = 7;
  // On the default series; a material on another has a column more or less per sieve.
  static constexpr int ColumnCount = 13;
  static constexpr int PanColumn = 12;
  enum Row {
    SieveRow = 0,
    ResidueRow,
    PriceRow,
    PowderRow,
    TrueDensityRow,
    BulkDensityRow,
    ActivityRow
  };

  MaterialGrid(DocumentWindow* ownerWindow, const WindowServices& services);

  void fillGrid() override;
  void documentChanged(const std::string& id, std::uint32_t flags, std::int32_t index) override;
  void cellEdited(int row, int col) override;
  QString editName(int row, int col) const override;

protected:
  bool takesText(int row, int col) const override;
  bool sievesRunAcross() const override { return true; }

private:
  Material& material() const;
};
