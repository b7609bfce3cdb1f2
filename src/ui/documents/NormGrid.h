#pragma once

#include "documents/DocumentGrid.h"

class Norm;

// The grid of a norm ("ГОСТ"): the MAX and MIN rows of the grading envelope
// over the sieves of its series, largest first, and the thirteen requirement texts.
class NormGrid : public DocumentGrid {
  Q_OBJECT

public:
  static constexpr int RowCount = 16;
  static constexpr int ColumnCount = 12; // on the default series: a column more per sieve
  static constexpr int UpperRow = 1;
  static constexpr int LowerRow = 2;
  static constexpr int FirstRequirementRow = 3;

  NormGrid(DocumentWindow* ownerWindow, const WindowServices& services);

  void fillGrid() override;
  void documentChanged(const std::string& id, std::uint32_t flags, std::int32_t index) override;
  void cellEdited(int row, int col) override;
  QString editName(int row, int col) const override;
  void stateRestored() override;
  // "Ряд сит...": asks for the norm's series and puts the norm on it as one step.
  void chooseSieves();

protected:
  bool takesText(int row, int col) const override;
  QString pasteRefusal(int row, int col, const QString& value) const override;
  bool sievesRunAcross() const override { return true; }

private:
  Norm& norm() const;
};
