#pragma once

class Grid;

// The shape every document grid starts from: rows and columns with one
// header row and one header column, the header column column0Width wide.
void setGridShape(Grid& grid, int rows, int columns, int column0Width);
