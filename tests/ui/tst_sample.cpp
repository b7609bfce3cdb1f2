#include "Cp1251.h"
#include "Libraries.h"
#include "Storages.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The sample library maker, run as the screenshot script and a user run it.
class TestSample : public QObject {
  Q_OBJECT

  struct Run {
    int exitCode;
    QString output;
    QString errors;
  };
  static Run runSample(const QStringList& arguments, const QString& workingFolder) {
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    process.start(QStringLiteral(KORVELL_SAMPLE), arguments);
    if (!process.waitForFinished(30000))
      return {-1, {}, QStringLiteral("did not finish")};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
  }

private slots:
  // A bulk density is kg/m³ and a true one g/cm³: a heap of grains weighs less
  // than the grains' own volume of rock, and more than a third of it.
  void densitiesAreInTheirFieldsUnits() {
    QTemporaryDir folder;
    const Run run = runSample({folder.path()}, folder.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    Libraries libraries;
    QVERIFY(libraries.load(QFile::encodeName(folder.path() + "/").toStdString()).empty());
    const MaterialStorage& materials = *MaterialStorage::instance();
    QVERIFY(materials.count() > 0);
    for (const auto& [id, ref] : materials.entries()) {
      const auto& material = static_cast<const Material&>(*ref.get());
      const double grains = material.trueDensity() * 1000;
      QVERIFY2(material.bulkDensity() > grains / 3 && material.bulkDensity() < grains,
               qPrintable(QStringLiteral("%1: bulk %2 kg/m³, true %3 g/cm³")
                              .arg(QString::fromStdString(utf8FromCp1251(material.name())))
                              .arg(material.bulkDensity())
                              .arg(material.trueDensity())));
    }
  }

  // Asked for its use, it says it and writes nothing; an unknown option is no folder either.
  void helpIsAnsweredAndNoOptionIsTakenForAFolder_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("--help") << QStringList({"--help"}) << 0;
    QTest::newRow("-h") << QStringList({"-h"}) << 0;
    QTest::newRow("unknown option") << QStringList({"--hlep"}) << 2;
    QTest::newRow("nothing") << QStringList() << 2;
    QTest::newRow("two folders") << QStringList({"a", "b"}) << 2;
  }
  void helpIsAnsweredAndNoOptionIsTakenForAFolder() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QTemporaryDir folder;
    const Run run = runSample(arguments, folder.path());
    QCOMPARE(run.exitCode, exitCode);
    const QString use = exitCode == 0 ? run.output : run.errors;
    QVERIFY2(use.startsWith(QStringLiteral("usage: korvell_sample")), qPrintable(use));
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
  }
};

QTEST_MAIN(TestSample)
#include "tst_sample.moc"
