#include "Cp1251.h"
#include "grid/FormatValue.h"
#include "platform/QtText.h"

#include <QTest>

#include <clocale>

// The crossings between the model's code page 1251 bytes and Qt, and the grid's numbers.
class TestQtText : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    // A decimal comma in the process locale must not leak into the grid.
    std::setlocale(LC_ALL, "ru_RU.UTF-8");
  }

  void everyByteRoundTrips() {
    for (int b = 1; b < 256; ++b) {
      if (b == 0x98) // the one byte code page 1251 leaves undefined
        continue;
      const std::string byte(1, static_cast<char>(b));
      const QString text = toQt(byte);
      QCOMPARE(text.size(), 1);
      QCOMPARE(QString::fromStdString(utf8FromCp1251(byte)), text);
      const std::optional<std::string> back = fromQt(text);
      QVERIFY2(back && *back == byte, qPrintable(QString::number(b, 16)));
    }
  }

  void russianTextBothWays() {
    const QString text = QStringLiteral("Щебень «фр. 5-20» №3, ёмкость");
    const std::optional<std::string> bytes = fromQt(text);
    QVERIFY(bytes);
    QCOMPARE(*bytes, cp1251("Щебень «фр. 5-20» №3, ёмкость"));
    QCOMPARE(toQt(*bytes), text);
  }

  void namesTheLibraryCannotHold_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("encodable");
    QTest::newRow("snowman") << QStringLiteral("Песок ☃") << false;
    QTest::newRow("Greek") << QStringLiteral("λ") << false;
    QTest::newRow("line feed") << QStringLiteral("a\nb") << true;
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << false;
  }

  void namesTheLibraryCannotHold() {
    QFETCH(QString, name);
    QFETCH(bool, encodable);
    QCOMPARE(fromQt(name).has_value(), encodable);
    QVERIFY(!documentNameFromQt(name));
    QVERIFY(!nameRefusal(name).isEmpty());
    QVERIFY(nameRefusal(QStringLiteral("Песок")).isEmpty());
    QCOMPARE(*documentNameFromQt(QStringLiteral("Песок")), cp1251("Песок"));
  }

  void formatValueIsPrintfWithAPoint_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("half") << 12.5 << "12.50";
    QTest::newRow("binary below the tie") << 2.675 << "2.67";
    QTest::newRow("negative") << -5.0 << "-5.00";
    QTest::newRow("large") << 1e6 << "1000000.00";
    QTest::newRow("tiny negative") << -0.001 << "-0.00";
    QTest::newRow("huge") << 1e20 << "100000000000000000000.00";
  }

  void formatValueIsPrintfWithAPoint() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(formatValue(value), text);
    char buffer[64];
    std::setlocale(LC_NUMERIC, "C");
    std::snprintf(buffer, sizeof buffer, "%0.2f", value);
    std::setlocale(LC_ALL, "ru_RU.UTF-8");
    QCOMPARE(formatValue(value), QString::fromLatin1(buffer));
  }

  void cellNumberReadsTheNumericPrefix_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("comma stops") << "12,5" << 12.0;
    QTest::newRow("blanks and tail") << "  3.5 т" << 3.5;
    QTest::newRow("no number") << "Да" << 0.0;
    QTest::newRow("exponent") << "1e3" << 1000.0;
  }

  void cellNumberReadsTheNumericPrefix() {
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(cellNumber(text), value);
  }
};

QTEST_GUILESS_MAIN(TestQtText)
#include "tst_qttext.moc"
