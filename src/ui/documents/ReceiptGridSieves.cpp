// The receipt grid's sieve block: the norm's sieves with the envelope, the mix
// and each material's passing carried to them, the carried values marked.
#include "documents/ReceiptGrid.h"

#include "grid/FormatValue.h"
#include "grid/Grid.h"
#include "Material.h"
#include "platform/QtText.h"
#include "Receipt.h"
#include "ReceiptSeries.h"

const QString ReceiptGrid::InterpolatedTip = QStringLiteral("интерполировано");

namespace {

// Of count sieves, the block's column j holds sieve count - 1 - j: the largest at the left.
int sieveOfColumn(int j, int count) { return count - 1 - j; }

QFont italic(QFont font) {
  font.setItalic(true);
  return font;
}

} // namespace

int ReceiptGrid::wantedSieveColumns() const {
  // A receipt wholly on the default series keeps the grid it always had.
  const ReceiptGradings gradings = receiptGradings(receipt());
  if (gradings.sieves.isDefault() && gradings.interpolated == 0)
    return 0;
  return gradings.sieves.count();
}

void ReceiptGrid::fillSieves() {
  if (sieveColumns_ == 0)
    return;
  Grid& g = *grid();
  const ReceiptGradings gradings = receiptGradings(receipt());
  const QFont bold = cellFont(true);
  g.setItem(NormRow, MaxShareColumn, QStringLiteral("ГОСТ, %"), Grid::VCenterSingleLine, bold);
  g.setItem(MixRow, MaxShareColumn, QStringLiteral("Смесь, %"), Grid::VCenterSingleLine, bold);
  for (int j = 0; j < sieveColumns_; ++j) {
    const int col = FirstSieveColumn + j;
    g.setItem(0, col, QString::fromLatin1(gradings.sieves.label(sieveOfColumn(j, sieveColumns_))),
              Grid::VCenterSingleLine, bold);
    for (int row = NormRow; row < g.rowCount(); ++row)
      g.setCellState(row, col, Grid::ReadOnly);
  }
  writeSieveCells();
}

void ReceiptGrid::writeSieveCells() {
  if (sieveColumns_ == 0)
    return;
  Grid& g = *grid();
  const Receipt& r = receipt();
  const ReceiptGradings gradings = receiptGradings(r);
  const QFont normal = cellFont(false);
  const auto put = [&](int row, int col, const QString& text, bool carried, const QString& tip) {
    g.setItem(row, col, text, Grid::VCenterSingleLine, carried ? italic(normal) : normal);
    g.setToolTip(row, col, tip);
    g.setCellState(row, col, Grid::ReadOnly);
    g.redrawCell(row, col);
  };
  for (int j = 0; j < sieveColumns_; ++j) {
    const int col = FirstSieveColumn + j;
    const int s = sieveOfColumn(j, sieveColumns_);
    put(NormRow, col,
        QStringLiteral("%1–%2").arg(formatValue(gradings.lower[s]), formatValue(gradings.upper[s])),
        false, QString());
    const bool mixCarried = gradings.isInterpolated(s);
    const bool mixMissing = (gradings.missing >> s) & 1U;
    put(MixRow, col, mixMissing ? QStringLiteral("—") : formatValue(gradings.mix[s]), mixCarried,
        mixCarried ? InterpolatedTip : QString());
    for (std::size_t k = 0; k < gradings.materials.size(); ++k) {
      const CarriedGrading& carried = gradings.materials[k];
      const int row = FirstEntryRow + static_cast<int>(k);
      if (carried.isMissing(s)) {
        const Material& m = *r.entries()[k].material;
        put(row, col, QStringLiteral("—"), true,
            toQt(missingValueText(m.name(), gradings.sieves.size(s), m.sieves(),
                                  m.measuredPassing())));
        g.setBackground(row, col, OutsideTint);
      } else {
        put(row, col, formatValue(carried.grading[s]), carried.isInterpolated(s),
            carried.isInterpolated(s) ? InterpolatedTip : QString());
        g.setBackground(row, col, QColor());
      }
    }
  }
}
