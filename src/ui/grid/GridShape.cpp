#include "grid/GridShape.h"

#include "grid/Grid.h"

void setGridShape(Grid& grid, int rows, int columns, int column0Width) {
  grid.setRowCount(rows);
  grid.setColumnCount(columns);
  grid.setFixedRowCount(1);
  grid.setFixedColumnCount(1);
  grid.setColumnWidth(0, column0Width);
}
