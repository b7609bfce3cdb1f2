#include "platform/NormDepartureText.h"

#include "grid/FormatValue.h"
#include "Interaction.h"

#include <QStringList>

QString departureText(const std::vector<SieveDeparture>& departures) {
  if (departures.empty())
    return {};
  QStringList lines{QStringLiteral("Смесь выходит за пределы ГОСТа:")};
  for (const SieveDeparture& d : departures)
    lines << QStringLiteral("сито %1 мм: %2 % при пределах %3–%4 %")
                 .arg(QString::fromLatin1(SieveLabels[static_cast<std::size_t>(d.sieve)]),
                      formatValue(d.passing), formatValue(d.lower), formatValue(d.upper));
  return lines.join(QLatin1Char('\n'));
}

QString widenedText(const QString& plain, const WidenedComposition& what) {
  const QString departures =
      departureText(normDepartures(what.mixPassing, what.normLower, what.normUpper));
  return plain +
         QStringLiteral("\n\nДоли найдены при формфакторе %1; в рецепте он не изменён.\n")
             .arg(formatValue(what.formFactor)) +
         (departures.isEmpty() ? QStringLiteral("Смесь остаётся в пределах ГОСТа.") : departures);
}
