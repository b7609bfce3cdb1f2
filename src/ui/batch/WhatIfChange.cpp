#include "batch/WhatIfChange.h"

#include "grid/TypedNumber.h"
#include "ValueLimits.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

using Field = TypedChange::Field;

TypedChange refused(Field field, const QString& reason) { return {std::nullopt, field, reason}; }

bool priceAllowed(double price) { return price >= MinValue && price <= MaxPrice; }

// "10 000 000": a limit as a Russian text groups its thousands (limits are never negative).
QString roubles(double x) {
  QString digits = QString::number(x, 'f', 0);
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
    digits.insert(at, QChar(0x00A0));
  return digits;
}

QString priceRange() {
  return QStringLiteral("от %1 до %2 руб/т")
      .arg(roubles(MinValue), roubles(MaxPrice));
}

} // namespace

QString priceRangeText() { return priceRange(); }

namespace {

std::optional<TypedChange> readPrice(const QString& text, MaterialChange& change) {
  const std::optional<double> price = wholeNumber(text);
  if (!price)
    return refused(Field::Price, QStringLiteral("Новая цена «%1» — не число.").arg(text));
  if (!priceAllowed(*price))
    return refused(
        Field::Price,
        QStringLiteral("Новая цена должна быть %1, а указано «%2».").arg(priceRange(), text));
  change.price = *price;
  return std::nullopt;
}

std::optional<TypedChange> readPercent(double currentPrice, const QString& text,
                                       MaterialChange& change) {
  const std::optional<double> percent = wholeNumber(text);
  if (!percent)
    return refused(Field::Percent, QStringLiteral("Изменение цены «%1» — не число.").arg(text));
  // At -100 % the material would cost nothing, below it less than nothing.
  if (*percent <= -100)
    return refused(
        Field::Percent,
        QStringLiteral("Цена может уменьшиться меньше чем на 100 %, а указано «%1» %.").arg(text));
  const double price = changedByPercent(currentPrice, *percent);
  if (!priceAllowed(price))
    return refused(Field::Percent,
                   QStringLiteral("С изменением на «%1» % цена вышла бы за пределы %2.")
                       .arg(text, priceRange()));
  change.price = price;
  return std::nullopt;
}

std::optional<TypedChange> readGrading(const QString& text, MaterialChange& change) {
  const QStringList numbers =
      text.split(QRegularExpression(QStringLiteral("[\\s;]+")), Qt::SkipEmptyParts);
  if (numbers.size() != SieveCount)
    return refused(Field::Passing, QStringLiteral("Зерновой состав — это %1 чисел, а вставлено %2.")
                                       .arg(SieveCount)
                                       .arg(numbers.size()));
  Grading passing{};
  for (int s = 0; s < SieveCount; ++s) {
    const std::optional<double> value = wholeNumber(numbers[s]);
    if (!value)
      return refused(Field::Passing,
                     QStringLiteral("В зерновом составе «%1» — не число.").arg(numbers[s]));
    if (*value < 0 || *value > 100)
      return refused(
          Field::Passing,
          QStringLiteral("Полный проход «%1» вне пределов от 0 до 100 %.").arg(numbers[s]));
    passing[static_cast<std::size_t>(s)] = *value;
  }
  change.passing = passing;
  return std::nullopt;
}

} // namespace

TypedChange readTypedChange(double currentPrice, const QString& price, const QString& percent,
                            const QString& grading) {
  const QString priceText = price.trimmed();
  const QString percentText = percent.trimmed();
  const QString gradingText = grading.trimmed();
  if (priceText.isEmpty() && percentText.isEmpty() && gradingText.isEmpty())
    return refused(Field::Price,
                   QStringLiteral("Укажите новую цену, изменение цены в процентах или новый "
                                  "зерновой состав."));
  if (!priceText.isEmpty() && !percentText.isEmpty())
    return refused(Field::Percent,
                   QStringLiteral("Укажите либо новую цену, либо изменение в процентах."));
  MaterialChange change;
  if (!priceText.isEmpty())
    if (auto refusal = readPrice(priceText, change))
      return *refusal;
  if (!percentText.isEmpty())
    if (auto refusal = readPercent(currentPrice, percentText, change))
      return *refusal;
  if (!gradingText.isEmpty())
    if (auto refusal = readGrading(gradingText, change))
      return *refusal;
  return {change, Field::None, QString()};
}
