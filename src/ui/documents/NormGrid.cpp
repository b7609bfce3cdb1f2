#include "documents/NormGrid.h"

#include "documents/DocumentWindow.h"
#include "documents/SieveSeriesDialog.h"
#include "platform/ModalSeam.h"
#include "undo/Edit.h"

#include "ChangeFlags.h"
#include "grid/FormatValue.h"
#include "grid/Grid.h"
#include "grid/GridShape.h"
#include "platform/MessageBox.h"
#include "Norm.h"
#include "platform/QtText.h"
#include "grid/TypedNumber.h"

#include <array>

namespace {

const std::array<const char*, RequirementCount> RequirementNames = {
    "Пористость",    "Ост. пористость", "Водонасыщение", "Пред.пр.(+50°С)", "Пред.пр.(+20°С)",
    "Пред.пр.(0°С)", "Коэф.вар.",       "Коэф.вод.",     "Коэф.вод.длит.",  "Плотность",
    "Уд.эф.акт.",    "Сдвигоуст.",      "Трещиност.",
};

// Of a norm's count sieves, column c holds sieve count - c, so the largest sieve is at the left.
int sieveOfColumn(int col, int count) { return count - col; }
int columnOfSieve(int sieve, int count) { return count - sieve; }

} // namespace

NormGrid::NormGrid(DocumentWindow* ownerWindow, const WindowServices& services)
    : DocumentGrid(ownerWindow, services) {}

Norm& NormGrid::norm() const { return *static_cast<Norm*>(document().get()); }

void NormGrid::fillGrid() {
  Grid& g = *grid();
  const Norm& n = norm();
  const QFont bold = cellFont(true);
  const QFont normal = cellFont(false);

  // The norm's own series: a column for each of its sieves.
  const SieveSet& sieves = n.sieves();
  const int count = sieves.count();
  setGridShape(g, RowCount, count + 1, 110);

  for (int c = 1; c <= count; ++c)
    g.setItem(0, c, QString::fromLatin1(sieves.label(sieveOfColumn(c, count))), Grid::WordBreak,
              bold);

  g.setItem(UpperRow, 0, QStringLiteral("MAX"), Grid::WordBreak, bold);
  g.setItem(LowerRow, 0, QStringLiteral("MIN"), Grid::WordBreak, bold);
  for (int i = 0; i < RequirementCount; ++i)
    g.setItem(FirstRequirementRow + i, 0,
              QString::fromUtf8(RequirementNames[static_cast<size_t>(i)]), Grid::WordBreak,
              bold);

  for (int c = 1; c <= count; ++c) {
    const auto sieve = static_cast<size_t>(sieveOfColumn(c, count));
    g.setItem(UpperRow, c, formatValue(n.upperBounds()[sieve]), Grid::WordBreak, normal);
    g.setBackground(UpperRow, c, RedTint);
    g.setItem(LowerRow, c, formatValue(n.lowerBounds()[sieve]), Grid::WordBreak, normal);
    g.setBackground(LowerRow, c, GreenTint);
  }

  for (int i = 0; i < RequirementCount; ++i) {
    g.setItem(FirstRequirementRow + i, 1, toQt(n.requirements()[static_cast<size_t>(i)]),
              Grid::WordBreak, normal);
    g.setBackground(FirstRequirementRow + i, 1, CyanTint);
  }

  DocumentGrid::fillGrid();
}

void NormGrid::cellEdited(int row, int col) {
  Norm& n = norm();
  const int count = n.sieves().count();
  if (col < 1 || col > count)
    return;
  const QString text = grid()->text(row, col);
  if (row == UpperRow) {
    n.setUpperBound(sieveOfColumn(col, count), typedNumber(text));
  } else if (row == LowerRow) {
    n.setLowerBound(sieveOfColumn(col, count), typedNumber(text));
  } else if (row >= FirstRequirementRow && row < FirstRequirementRow + RequirementCount) {
    // A requirement may be typed in any column of its row; it is kept as
    // typed, and only a text the library file cannot hold is turned away.
    // Only column 1 shows it, so only there may an empty text clear it.
    if (text.isEmpty() && col != 1)
      return;
    const int index = row - FirstRequirementRow;
    if (const std::optional<std::string> bytes = fromQt(text)) {
      n.setRequirement(index, *bytes);
      // The requirement announces nothing; column 1, which shows it, follows here.
      if (col != 1)
        setCellText(row, 1, toQt(n.requirements()[static_cast<size_t>(index)]));
      return;
    }
    MessageBox::warning(this, QStringLiteral("Внимание!"),
                        QStringLiteral("Требование «%1» содержит знаки, которых нет в кодировке "
                                       "windows-1251, и не сохранено.")
                            .arg(text));
    if (col == 1)
      setCellText(row, col, toQt(n.requirements()[static_cast<size_t>(index)]));
  }
}

QString NormGrid::editName(int row, int col) const {
  if (row == UpperRow || row == LowerRow)
    return QStringLiteral("%1 на сите %2").arg(grid()->text(row, 0), grid()->text(0, col));
  return QStringLiteral("требование «%1»").arg(grid()->text(row, 0));
}

void NormGrid::stateRestored() {
  // Requirements are stored without an announcement: their cells are rewritten here.
  const Norm& n = norm();
  for (int i = 0; i < RequirementCount; ++i)
    setCellText(FirstRequirementRow + i, 1, toQt(n.requirements()[static_cast<size_t>(i)]));
}

bool NormGrid::takesText(int row, int) const { return row >= FirstRequirementRow; }

QString NormGrid::pasteRefusal(int row, int col, const QString& value) const {
  if (takesText(row, col) && !fromQt(value))
    return QStringLiteral("«%1» содержит знаки, которых нет в кодировке windows-1251").arg(value);
  return DocumentGrid::pasteRefusal(row, col, value);
}

void NormGrid::documentChanged(const std::string& id, std::uint32_t flags, std::int32_t index) {
  const Norm& n = norm();
  const int count = n.sieves().count();
  if (flags & SievesChanged) {
    fillGrid();
  } else if (index >= 0 && index < count) {
    const auto sieve = static_cast<size_t>(index);
    if (flags & UpperChanged)
      setCellText(UpperRow, columnOfSieve(index, count), formatValue(n.upperBounds()[sieve]));
    if (flags & LowerChanged)
      setCellText(LowerRow, columnOfSieve(index, count), formatValue(n.lowerBounds()[sieve]));
  }
  DocumentGrid::documentChanged(id, flags, index);
}

void NormGrid::chooseSieves() {
  SieveSeriesDialog dialog(norm().sieves(), this);
  if (Modal::run(dialog) != QDialog::Accepted || !dialog.chosen())
    return;
  const SieveSet sieves = *dialog.chosen();
  Edit::setField(ownerWindow()->editTarget(), QStringLiteral("ряд сит"),
                 [&] { norm().setSieves(sieves); });
}
