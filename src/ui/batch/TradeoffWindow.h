#pragma once

#include "DocRef.h"
#include "DocumentObserver.h"
#include "FormFactorCurve.h"
#include "TargetCloseness.h"

#include <QString>
#include <QWidget>

#include <optional>

class DocumentWindow;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Receipt;
class TargetField;

// "Цена и близость" of a receipt window: the optimum cost per tonne of mix
// against the form factor, its corners joined from the least factor at which
// the receipt can be made up to 1, the widening's factors past 1 as points,
// the knee and the receipt's own point marked. Hovering a point tells its
// factor, cost and shares; a click adopts it into the receipt as one step of
// the history, as the optimisation writes (a point past 1 leaves the factor).
// Its target row takes a target grading typed, pasted (TargetField.h) or taken
// from another receipt (eleven values from the finest sieve, a comma or a point
// as the decimal point), refusing one that is no grading with the sieve named;
// a target outside the corridor is taken, and the window says how near a mix
// comes to it. "Ближе всего к цели" writes the closest mix's shares, under the
// cost cap when one is typed, and "Цена и отклонение" draws the least cost
// against the deviation from the target instead, from the least deviation to
// the cheapest mix's. It follows every change of the receipt; a window of its
// own, one per receipt window, closed with it.
class TradeoffWindow : public QWidget, public DocumentObserver {
  Q_OBJECT

public:
  // The receipt window's tradeoff window, made on first call, shown and raised.
  static TradeoffWindow* showFor(DocumentWindow* frame);
  ~TradeoffWindow() override;

  const FormFactorCurve& curve() const { return curve_; }
  const DeviationFront& front() const { return front_; }
  // The target the window works with: the receipt's, else the middle of its norm.
  // On the receipt's norm's series.
  SieveGrading target() const;
  // Reads the target field: a refusal is shown beside it and nothing changes;
  // a grading becomes the receipt's target, one step. Says whether it took it.
  bool takeTypedTarget();
  // Takes a target still typed in the field, as the program's exit and its
  // commands end an edit: what the user saw there is not lost.
  void finishEdit();
  // Asks for another receipt of the library and takes its target into the
  // field and the receipt, one step: its own target, else the middle of its
  // norm, as this window would show it there.
  void chooseTargetSource();
  // Writes the closest mix's shares to the target into the receipt, one step;
  // under the cost cap typed, refused beside the field when it is no cap or no
  // mix in the corridor is that cheap.
  void adoptClosest();
  QLineEdit* targetField() const;
  QLineEdit* costCapField() const { return costCap_; }
  QLabel* refusalLabel() const { return refusal_; }
  // How near a mix comes to a target outside the corridor; empty for one inside.
  QLabel* noteLabel() const { return note_; }
  QCheckBox* deviationSwitch() const { return deviation_; }
  QPushButton* closestButton() const { return closest_; }
  QPushButton* takeFromButton() const { return takeFrom_; }
  // What the window says instead of a curve; empty while it draws one.
  QString message() const;
  // Where a point is drawn, in the window's coordinates.
  QPointF placeOf(const CurvePoint& point) const;
  // The point drawn within reach of pos, or none.
  std::optional<CurvePoint> pointAt(const QPointF& pos) const;
  // The hover text of a point: factor, cost and each material's share.
  QString describe(const CurvePoint& point) const;
  // Writes the point's factor (at most 1; none on the deviation's front) and
  // shares into the receipt, one step.
  void adopt(const CurvePoint& point);

  void nameChanged(const std::string& id) override;
  void changed(const std::string& id, std::uint32_t flags, std::int32_t index) override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  TradeoffWindow(DocumentWindow* frame, const DocRef& receipt);
  Receipt& receipt() const;
  void recompute();
  void scheduleRecompute();
  QRectF plotArea() const;
  // Every point drawn: the line's corners, the points past 1, the receipt's.
  std::vector<CurvePoint> drawnPoints() const;
  bool showsDeviation() const;
  void writeShares(const QString& what, const std::vector<double>& shares,
                   std::optional<double> factor);
  void showTarget();
  void layOut();
  // The target of another receipt made this one's and shown in the field.
  void takeTargetOf(const Receipt& source);
  // The receipt's target, one step when it changes.
  void storeTarget(const SieveGrading& target);
  // The receipt's norm's series, the default without a norm.
  const SieveSet& series() const;
  // The cap typed, none for an empty field; false, the refusal shown, for a text that is no cap.
  bool readCostCap(std::optional<double>& cap);
  void showNote();
  // One line tells what was last refused; an entry taken clears its own refusal only.
  enum class Refused { None, Target, Closest };
  void refuse(Refused what, const QString& text);
  void clearRefusal(Refused what);

  DocumentWindow* frame_;
  DocRef receipt_; // held, so the receipt outlives the window's last look at it
  FormFactorCurve curve_;
  DeviationFront front_;
  // Why the receipt's materials give no grading on its sieves; the curves are
  // not worked out while it says so.
  QString noGrading_;
  TargetField* targetField_;
  QPushButton* takeFrom_;
  QLineEdit* costCap_;
  QLabel* refusal_;
  QLabel* note_;
  QCheckBox* deviation_;
  QPushButton* closest_;
  Refused refused_ = Refused::None;
  bool pending_ = false;
  double lowX_ = 0, highX_ = 1, lowY_ = 0, highY_ = 1;
};
