#include "batch/TradeoffWindow.h"

#include "batch/TargetField.h"
#include "batch/WhatIfChange.h"
#include "ChangeFlags.h"
#include "documents/DocumentWindow.h"
#include "grid/FormatValue.h"
#include "grid/TypedNumber.h"
#include "library/ChoiceDialog.h"
#include "Norm.h"
#include "OptimizeComposition.h"
#include "platform/ModalSeam.h"
#include "platform/QtText.h"
#include "Receipt.h"
#include "ReceiptSeries.h"
#include "Storage.h"
#include "TargetGrading.h"
#include "undo/Edit.h"
#include "ValueLimits.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double Reach = 8; // pixels from a point that still take it
constexpr int Margin = 64;  // room for the axes' numbers
constexpr int TopMargin = 24;

const char* const Title = "Цена и близость";
const char* const NoMixInCorridor =
    "При формфакторе рецепта ни одна смесь не укладывается в коридор.";

// A range of one value (a front of one point, met by the cheapest mix to the
// last bits) is drawn about that value, its points in the middle.
void widenIfFlat(double& low, double& high, double pad) {
  if (high - low > 1e-6 * (1 + std::fabs(high)))
    return;
  const double middle = (low + high) / 2;
  low = middle - pad;
  high = middle + pad;
}

// A cap below every mix of the corridor, with the least cost a mix there has:
// the optimisation's at the receipt's factor.
QString cheaperThanAnyMix(const AnalysisInput& input, double cap) {
  const CompositionOutcome cheapest = solveAtFormFactor(input.problem, input.problem.formFactor);
  const QString least = cheapest.status == CompositionStatus::Solved
                            ? QStringLiteral(": самая дешёвая стоит %1 руб/т")
                                  .arg(formatValue(mixCost(input, cheapest.shares)))
                            : QString();
  return QStringLiteral("Предел стоимости %1 руб/т ниже стоимости любой смеси в коридоре%2.")
      .arg(formatValue(cap), least);
}

} // namespace

TradeoffWindow* TradeoffWindow::showFor(DocumentWindow* frame) {
  auto* window = frame->findChild<TradeoffWindow*>(QString(), Qt::FindDirectChildrenOnly);
  if (!window)
    window = new TradeoffWindow(frame, frame->shownDocument());
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

TradeoffWindow::TradeoffWindow(DocumentWindow* frame, const DocRef& receipt)
    : QWidget(frame, Qt::Window), frame_(frame), receipt_(receipt),
      targetField_(new TargetField(this)),
      takeFrom_(new QPushButton(QStringLiteral("Взять у &рецепта…"), this)),
      costCap_(new QLineEdit(this)), refusal_(new QLabel(this)), note_(new QLabel(this)),
      deviation_(new QCheckBox(QStringLiteral("Цена и &отклонение"), this)),
      closest_(new QPushButton(QStringLiteral("&Ближе всего к цели"), this)) {
  setWindowTitle(QStringLiteral("%1 — %2").arg(QString::fromUtf8(Title), toQt(receipt_->name())));
  setMouseTracking(true);
  setMinimumSize(560, 360);
  resize(720, 480);
  targetField_->setToolTip(
      QStringLiteral("Одиннадцать значений от мелкого сита к крупному, через пробел или «;»"));
  takeFrom_->setToolTip(QStringLiteral(
      "Цель другого рецепта, а у рецепта без своей цели — середина коридора его ГОСТа"));
  costCap_->setPlaceholderText(QStringLiteral("без предела"));
  costCap_->setToolTip(
      QStringLiteral("Для «Ближе всего к цели»: смесь не дороже этой стоимости на тонну смеси"));
  refusal_->setStyleSheet(QStringLiteral("color: #b00000"));
  refusal_->setWordWrap(true);
  note_->setWordWrap(true);
  layOut();
  connect(targetField_, &QLineEdit::editingFinished, this, [this] { takeTypedTarget(); });
  connect(targetField_, &TargetField::valuesPasted, this, [this] { takeTypedTarget(); });
  connect(takeFrom_, &QPushButton::clicked, this, [this] { chooseTargetSource(); });
  connect(costCap_, &QLineEdit::editingFinished, this, [this] {
    std::optional<double> cap;
    if (readCostCap(cap))
      clearRefusal(Refused::Closest);
  });
  connect(closest_, &QPushButton::clicked, this, [this] { adoptClosest(); });
  connect(deviation_, &QCheckBox::toggled, this, [this] { recompute(); });
  receipt_->addObserver(*this);
  recompute();
  showTarget();
}

// The target with where it comes from on one row, the closest mix with its
// cap and the view's switch on the next, what was refused and the note below.
void TradeoffWindow::layOut() {
  auto* label = new QLabel(QStringLiteral("&Цель, % проходов:"), this);
  label->setBuddy(targetField_);
  auto* capLabel = new QLabel(QStringLiteral("&Не дороже, руб/т:"), this);
  capLabel->setBuddy(costCap_);
  costCap_->setMinimumWidth(
      costCap_->fontMetrics().horizontalAdvance(QStringLiteral("10 000 000,00")) + 16);
  auto* target = new QHBoxLayout;
  target->addWidget(label);
  target->addWidget(targetField_, 1);
  target->addWidget(takeFrom_);
  auto* closest = new QHBoxLayout;
  closest->addWidget(capLabel);
  closest->addWidget(costCap_);
  closest->addWidget(closest_);
  closest->addStretch(1);
  closest->addWidget(deviation_);
  auto* column = new QVBoxLayout(this);
  column->addLayout(target);
  column->addLayout(closest);
  column->addWidget(refusal_);
  column->addWidget(note_);
  column->addStretch(1);
}

TradeoffWindow::~TradeoffWindow() {
  // The field loses the focus as the window goes: nothing is taken from it then.
  targetField_->disconnect(this);
  receipt_->removeObserver(*this);
}

QLineEdit* TradeoffWindow::targetField() const { return targetField_; }

Receipt& TradeoffWindow::receipt() const { return static_cast<Receipt&>(*receipt_.get()); }

void TradeoffWindow::nameChanged(const std::string&) {
  setWindowTitle(QStringLiteral("%1 — %2").arg(QString::fromUtf8(Title), toQt(receipt_->name())));
}

// A share typed, a price changed: the curve is worked out once the change is whole.
void TradeoffWindow::changed(const std::string&, std::uint32_t flags, std::int32_t) {
  // A target undone, another norm: the field shows it, unless the user is typing there.
  if ((flags & (TargetChanged | EnvelopeChanged)) && !targetField_->isModified())
    showTarget();
  scheduleRecompute();
}

void TradeoffWindow::scheduleRecompute() {
  if (pending_)
    return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] { recompute(); });
}

void TradeoffWindow::recompute() {
  pending_ = false;
  // A sieve no material reaches would be worked out on stand-in values: the
  // window says which instead, as the optimisation does.
  noGrading_ = toQt(missingGradingText(receipt()));
  if (!noGrading_.isEmpty()) {
    curve_ = {};
    front_ = {};
    note_->clear();
    update();
    return;
  }
  const AnalysisInput input = analysisInput(receipt());
  curve_ = formFactorCurve(input);
  // Worked out in either view: it tells how near a mix comes to the target.
  front_ = deviationFront(input, target().passing());
  releaseAnalysisMemory();
  showNote();
  const std::vector<CurvePoint> points = drawnPoints();
  if (!points.empty()) {
    lowX_ = highX_ = points.front().at;
    lowY_ = highY_ = points.front().cost;
    for (const CurvePoint& p : points) {
      lowX_ = std::min(lowX_, p.at);
      highX_ = std::max(highX_, p.at);
      lowY_ = std::min(lowY_, p.cost);
      highY_ = std::max(highY_, p.cost);
    }
    widenIfFlat(lowX_, highX_, 0.05);
    widenIfFlat(lowY_, highY_, 1);
  }
  update();
}

void TradeoffWindow::showNote() {
  if (front_.status != DeviationFront::Status::Solved || front_.targetInCorridor ||
      front_.points.empty()) {
    note_->clear();
    return;
  }
  note_->setText(
      QStringLiteral("Цель выходит из коридора; ближе всего смесь подходит к ней на %1 п. п.")
          .arg(formatValue(front_.points.front().at)));
}

bool TradeoffWindow::showsDeviation() const { return deviation_->isChecked(); }

const SieveSet& TradeoffWindow::series() const {
  const Receipt& r = receipt();
  return r.norm() ? r.norm()->sieves() : defaultSieves();
}

SieveGrading TradeoffWindow::target() const {
  const Receipt& r = receipt();
  if (r.target())
    return *r.target();
  if (!r.norm() || r.norm()->sieves().isDefault())
    return sieveGrading(envelopeMiddle(r.envelopeLower(), r.envelopeUpper()));
  return envelopeMiddleOn(r.norm()->lowerBounds(), r.norm()->upperBounds());
}

void TradeoffWindow::showTarget() {
  QStringList values;
  for (const double x : target())
    values << formatValue(x);
  targetField_->setText(values.join(QLatin1Char(' ')));
}

bool TradeoffWindow::takeTypedTarget() {
  const QStringList words =
      targetField_->text().split(QRegularExpression(QStringLiteral("[\\s;]+")), Qt::SkipEmptyParts);
  std::vector<double> values;
  for (const QString& word : words)
    values.push_back(wholeNumber(word).value_or(std::numeric_limits<double>::quiet_NaN()));
  if (const auto refusal = gradingRefusal(values, series())) {
    refuse(Refused::Target, toQt(refusalText(*refusal, series())));
    return false;
  }
  clearRefusal(Refused::Target);
  // Only what the user typed becomes the receipt's target: the middle shown
  // in the field of a receipt without one stays no target of its own.
  if (!targetField_->isModified())
    return true;
  targetField_->setModified(false);
  storeTarget(sieveGrading(values));
  return true;
}

void TradeoffWindow::storeTarget(const SieveGrading& target) {
  if (receipt().target() != target)
    Edit::setField(frame_->editTarget(), QStringLiteral("цель"),
                   [&] { receipt().setTarget(target); });
}

void TradeoffWindow::refuse(Refused what, const QString& text) {
  refused_ = what;
  refusal_->setText(text);
}

void TradeoffWindow::clearRefusal(Refused what) {
  if (refused_ != what)
    return;
  refused_ = Refused::None;
  refusal_->clear();
}

void TradeoffWindow::finishEdit() {
  if (targetField_->isModified())
    takeTypedTarget();
}

void TradeoffWindow::chooseTargetSource() {
  const Edit::Target edited = frame_->editTarget();
  ChoiceDialog dialog(edited.storage, KindReceipt, receipt(), this);
  if (Modal::run(dialog) != QDialog::Accepted || dialog.resultId().empty())
    return;
  if (const DocRef source = edited.storage->lookup(dialog.resultId()))
    takeTargetOf(static_cast<const Receipt&>(*source.get()));
}

void TradeoffWindow::takeTargetOf(const Receipt& source) {
  const QString name = toQt(source.name());
  if (!source.target() && !source.norm()) {
    refuse(Refused::Target,
           QStringLiteral("У рецепта «%1» нет ни своей цели, ни ГОСТа: цель не взять.").arg(name));
    return;
  }
  const SieveSet& theirs = source.norm() ? source.norm()->sieves() : defaultSieves();
  if (!(theirs == series())) {
    refuse(Refused::Target,
           QStringLiteral("У рецепта «%1» другой ряд сит: его цель не взять.").arg(name));
    return;
  }
  const SieveGrading taken =
      source.target()         ? *source.target()
      : theirs.isDefault()    ? sieveGrading(envelopeMiddle(source.envelopeLower(), source.envelopeUpper()))
                              : envelopeMiddleOn(source.norm()->lowerBounds(), source.norm()->upperBounds());
  // A norm's middle is no grading where its bounds fall from a finer sieve to a coarser one.
  if (const auto refusal = gradingRefusal({taken.begin(), taken.end()}, series())) {
    refuse(Refused::Target,
           QStringLiteral("Цель рецепта «%1» не взять. %2")
               .arg(name, toQt(refusalText(*refusal, series()))));
    return;
  }
  clearRefusal(Refused::Target);
  // Taken whole, not through the field's two places; the field then shows it.
  targetField_->setModified(false);
  storeTarget(taken);
  showTarget();
}

bool TradeoffWindow::readCostCap(std::optional<double>& cap) {
  const QString text = costCap_->text().trimmed();
  cap.reset();
  if (text.isEmpty())
    return true;
  const std::optional<double> value = wholeNumber(text);
  if (!value) {
    refuse(Refused::Closest, QStringLiteral("Предел стоимости «%1» — не число.").arg(text));
    return false;
  }
  if (*value < MinValue || *value > MaxPrice) {
    refuse(Refused::Closest, QStringLiteral("Предел стоимости должен быть %1, а указано «%2».")
                                 .arg(priceRangeText(), text));
    return false;
  }
  cap = *value;
  return true;
}

void TradeoffWindow::adoptClosest() {
  std::optional<double> cap;
  if (!takeTypedTarget() || !readCostCap(cap))
    return;
  const AnalysisInput input = analysisInput(receipt());
  const auto closest = closestToTarget(input, target(), cap);
  if (!closest) {
    // Under a cap a mix may exist, only none as cheap: then say how cheap one can be.
    const bool made = cap && closestToTarget(input, target());
    refuse(Refused::Closest,
           made ? cheaperThanAnyMix(input, *cap) : QString::fromUtf8(NoMixInCorridor));
    releaseAnalysisMemory();
    return;
  }
  releaseAnalysisMemory();
  clearRefusal(Refused::Closest);
  writeShares(QStringLiteral("ближе всего к цели"), closest->shares, std::nullopt);
}

std::vector<CurvePoint> TradeoffWindow::drawnPoints() const {
  if (showsDeviation()) {
    std::vector<CurvePoint> points = front_.points;
    if (front_.cheapest)
      points.push_back(*front_.cheapest);
    return points;
  }
  std::vector<CurvePoint> points = curve_.points;
  points.insert(points.end(), curve_.beyond.begin(), curve_.beyond.end());
  if (curve_.current)
    points.push_back(*curve_.current);
  return points;
}

QString TradeoffWindow::message() const {
  if (!noGrading_.isEmpty())
    return noGrading_;
  if (showsDeviation()) {
    using S = DeviationFront::Status;
    // A target kept from before the norm changed its sieves comes near
    // nothing: that is no want of a mix, and the user must set it again.
    const Receipt& r = receipt();
    if (r.target() && r.target()->count != series().count())
      return QStringLiteral("Цель задана для %1 сит, а у ГОСТа %2 сит: задайте цель заново.")
          .arg(r.target()->count)
          .arg(series().count());
    if (front_.status == S::Solved)
      return {};
    if (front_.status == S::Impossible)
      return QString::fromUtf8(NoMixInCorridor);
  }
  const char* said = curveMessage(curve_.status);
  return said ? QString::fromUtf8(said) : QString();
}

QRectF TradeoffWindow::plotArea() const {
  // Below the target's rows, the refusal and the note.
  const int top = note_->geometry().bottom() + TopMargin;
  return QRectF(Margin, top, std::max(10, width() - Margin - 24),
                std::max(10, height() - top - Margin));
}

QPointF TradeoffWindow::placeOf(const CurvePoint& point) const {
  const QRectF area = plotArea();
  return {area.left() + (point.at - lowX_) / (highX_ - lowX_) * area.width(),
          area.bottom() - (point.cost - lowY_) / (highY_ - lowY_) * area.height()};
}

std::optional<CurvePoint> TradeoffWindow::pointAt(const QPointF& pos) const {
  std::optional<CurvePoint> nearest;
  double best = Reach;
  for (const CurvePoint& p : drawnPoints()) {
    const QPointF d = placeOf(p) - pos;
    const double distance = std::hypot(d.x(), d.y());
    if (distance <= best) {
      best = distance;
      nearest = p;
    }
  }
  return nearest;
}

QString TradeoffWindow::describe(const CurvePoint& point) const {
  QString text = QStringLiteral("%1 %2, стоимость %3")
                     .arg(showsDeviation() ? QStringLiteral("Отклонение, п. п.")
                                           : QStringLiteral("Формфактор"),
                          QString::number(point.at, 'f', 4), formatValue(point.cost));
  const Receipt& r = receipt();
  for (std::size_t k = 0; k < point.shares.size() && static_cast<int>(k) < r.entryCount(); ++k)
    text += QStringLiteral("\n%1: %2 %")
                .arg(toQt(r.materialNameAt(static_cast<int>(k))), formatValue(point.shares[k]));
  return text;
}

void TradeoffWindow::adopt(const CurvePoint& point) {
  // Past 1 the factor stays the receipt's, as the widening leaves it; the
  // deviation's front is at the receipt's own factor.
  const bool factor = !showsDeviation() && point.at <= 1;
  writeShares(QStringLiteral("цена и близость"), point.shares,
              factor ? std::optional<double>(point.at) : std::nullopt);
}

void TradeoffWindow::writeShares(const QString& what, const std::vector<double>& shares,
                                 std::optional<double> factor) {
  Receipt& r = receipt();
  if (static_cast<int>(shares.size()) != r.entryCount())
    return;
  Edit::setField(frame_->editTarget(), what, [&] {
    if (factor)
      r.setFormFactor(*factor);
    for (int k = 0; k < r.entryCount(); ++k)
      r.setShare(k, shares[static_cast<std::size_t>(k)]);
    r.recomputePrice();
  });
}

void TradeoffWindow::mouseMoveEvent(QMouseEvent* event) {
  if (const auto p = pointAt(event->position()))
    QToolTip::showText(event->globalPosition().toPoint(), describe(*p), this);
  else
    QToolTip::hideText();
}

void TradeoffWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return;
  if (const auto p = pointAt(event->position()))
    adopt(*p);
}

void TradeoffWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  painter.setRenderHint(QPainter::Antialiasing);
  const QString said = message();
  if (!said.isEmpty()) {
    painter.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, said);
    return;
  }
  const QRectF area = plotArea();
  painter.setPen(palette().text().color());
  painter.drawRect(area);
  const QFontMetrics metrics = painter.fontMetrics();
  const auto label = [&](double x, double y, const QString& text, Qt::Alignment align) {
    const QRectF box(x - 60, y - metrics.height() / 2.0, 120, metrics.height());
    painter.drawText(box, align | Qt::AlignVCenter, text);
  };
  label(area.left(), area.bottom() + metrics.height(), QString::number(lowX_, 'f', 2),
        Qt::AlignHCenter);
  label(area.right(), area.bottom() + metrics.height(), QString::number(highX_, 'f', 2),
        Qt::AlignHCenter);
  // Where the receipt's own range of factors ends and the widening's points begin.
  if (!showsDeviation() && lowX_ < 1 && highX_ > 1) {
    const double x = placeOf(CurvePoint{1.0, lowY_, {}, false}).x();
    painter.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + 4));
    if (x - area.left() > 60 && area.right() - x > 60)
      label(x, area.bottom() + metrics.height(), QStringLiteral("1.00"), Qt::AlignHCenter);
  }
  painter.drawText(
      QRectF(area.left(), area.bottom() + 1.7 * metrics.height(), area.width(), metrics.height()),
      Qt::AlignHCenter | Qt::AlignVCenter,
      showsDeviation() ? QStringLiteral("Наибольшее отклонение от цели, п. п.")
                       : QStringLiteral("Формфактор"));
  painter.drawText(QRectF(0, area.bottom() - metrics.height() / 2.0, Margin - 4, metrics.height()),
                   Qt::AlignRight | Qt::AlignVCenter, formatValue(lowY_));
  painter.drawText(QRectF(0, area.top() - metrics.height() / 2.0, Margin - 4, metrics.height()),
                   Qt::AlignRight | Qt::AlignVCenter, formatValue(highY_));
  painter.drawText(QRectF(area.left(), area.top() - TopMargin + 2, area.width(), TopMargin - 4),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Стоимость минеральной части на тонну смеси"));

  const std::vector<CurvePoint>& corners = showsDeviation() ? front_.points : curve_.points;
  const std::optional<std::size_t> knee = showsDeviation() ? front_.knee : curve_.knee;
  const std::optional<CurvePoint> own = showsDeviation() ? front_.cheapest : curve_.current;
  QPainterPath line;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const QPointF at = placeOf(corners[i]);
    if (i == 0)
      line.moveTo(at);
    else
      line.lineTo(at);
  }
  painter.setPen(QPen(QColor(0, 90, 170), 2));
  painter.drawPath(line);
  painter.setBrush(QColor(0, 90, 170));
  for (const CurvePoint& p : corners)
    painter.drawEllipse(placeOf(p), 3, 3);
  if (!showsDeviation())
    for (const CurvePoint& p : curve_.beyond)
      painter.drawEllipse(placeOf(p), 4, 4);
  painter.setBrush(Qt::NoBrush);
  if (knee) {
    const QPointF at = placeOf(corners[*knee]);
    painter.setPen(QPen(QColor(200, 100, 0), 2));
    painter.drawRect(QRectF(at.x() - 6, at.y() - 6, 12, 12));
    painter.drawText(at + QPointF(8, -8), QStringLiteral("Излом"));
  }
  if (own) {
    const QPointF at = placeOf(*own);
    painter.setPen(QPen(QColor(180, 0, 0), 2));
    painter.drawEllipse(at, 7, 7);
    // Left of its mark and below, the knee's name being right of its own and above.
    const QString name =
        showsDeviation() ? QStringLiteral("Самая дешёвая") : QStringLiteral("Рецепт");
    const double left = at.x() - 10 - metrics.horizontalAdvance(name);
    painter.drawText(QPointF(left > 0 ? left : at.x() + 10, at.y() + 4 + metrics.ascent()), name);
  }
}
