#include "ViewFixture.h"

#include "OptimizeComposition.h"
#include "Receipt.h"
#include "shell/Commands.h"

#include <QAction>
#include <QDir>
#include <QStatusBar>
#include <QUndoStack>

using namespace shell;
using namespace views;

namespace {

// A made-up envelope, the data file's fixture: two norms, neither a standard's.
const char* const NormsFixture =
    "# проба\n"
    "Проба, тип 1;Проба, табл. 9;0-5;0-10;0-20;0-30;0-40;0-50;0-60;0-70;0-80;0-90;100\n"
    "Проба, тип 2;Проба, табл. 9;2-8;3-12;5-18;8-24;12-32;18-42;28-56;40-70;50-80;60-90;100\n";

void writeNormsFile(const QString& folder, const QByteArray& bytes) {
  QDir(folder).mkpath(QStringLiteral("standard-norms"));
  QFile file(folder + QStringLiteral("/standard-norms/gost-9128-2013.csv"));
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

QStringList normNames() {
  QStringList names;
  for (const auto& [id, ref] : NormStorage::instance()->entries())
    names << QString::fromStdString(utf8FromCp1251(ref->name()));
  names.sort();
  return names;
}

int boxesCaptioned(const QString& caption) {
  int count = 0;
  for (const Modal::Shown& box : Modal::shownBoxes())
    count += box.caption == caption;
  return count;
}

const QString FirstStart = QStringLiteral("Первый запуск");

} // namespace

// "Нормы из стандартов..." and the first start's offer of them and an example.
class TestStandardNorms : public QObject {
  Q_OBJECT

private:
  ProgramUnderTest program;

  MainWindow* frame() const { return program.app->mainWindow(); }
  QString status() const { return frame()->statusBar()->currentMessage(); }

private slots:
  void initTestCase() { program.isolate(); }
  void cleanup() {
    program.exit();
    Modal::clearAnswers();
  }

  // One step adds them all, Undo takes them all back; a second run adds none.
  void menuCommandAddsTheNormsAsOneStep() {
    QVERIFY(program.start());
    // Offered only while the data file holds a norm.
    QVERIFY(!frame()->action(IdStandardNorms)->isEnabled());
    writeNormsFile(program.folder->path(), NormsFixture);
    frame()->updateCommands();
    QVERIFY(frame()->action(IdStandardNorms)->isEnabled());
    QUndoStack* history = program.app->history();
    const int steps = history->count();
    frame()->action(IdStandardNorms)->trigger();
    QCOMPARE(normNames(), QStringList({"Проба, тип 1", "Проба, тип 2"}));
    QCOMPARE(status(), QStringLiteral("Добавлено норм из стандартов: 2"));
    QCOMPARE(history->count(), steps + 1);
    QCOMPARE(frame()->action(IdUndo)->text().contains(QStringLiteral("нормы из стандартов")),
             true);
    history->undo();
    QCOMPARE(normNames(), QStringList());
    history->redo();
    QCOMPARE(normNames().size(), 2);

    frame()->action(IdStandardNorms)->trigger();
    QCOMPARE(normNames().size(), 2);
    QCOMPARE(history->count(), steps + 1);
    QCOMPARE(status(), QStringLiteral("Нормы из стандартов уже есть в библиотеке"));
    QCOMPARE(Modal::shownBoxes().size(), 0);
  }

  void unreadableDataFileAddsNothingAndSaysWhy() {
    QVERIFY(program.start());
    writeNormsFile(program.folder->path(),
                   QByteArray(NormsFixture) + "Проба, тип 3;Проба;9-1;0;0;0;0;0;0;0;0;0;0\n");
    frame()->updateCommands();
    frame()->action(IdStandardNorms)->trigger();
    QCOMPARE(normNames(), QStringList());
    const QList<Modal::Shown> boxes = Modal::shownBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].text.contains(QStringLiteral("строка 4")), qPrintable(boxes[0].text));
  }

  // Asked in a folder without any library file, and only there; yes gives
  // the norms and an example receipt that optimises.
  void firstStartOffersNormsAndAnExampleOnce() {
    program.folder = std::make_unique<QTemporaryDir>();
    writeNormsFile(program.folder->path(), NormsFixture);
    Modal::answerNextBox(QMessageBox::Yes);
    program.app = startProgram(program.folder->path());
    QVERIFY(program.app);
    QCOMPARE(boxesCaptioned(FirstStart), 1);
    QCOMPARE(Modal::pendingAnswers(), 0);
    QVERIFY(normNames().contains(QStringLiteral("Проба, тип 1")));
    ReceiptStorage& receipts = *ReceiptStorage::instance();
    QCOMPARE(receipts.entries().size(), std::size_t(1));
    Receipt& example = *receipts.lookupTyped(receipts.entries().begin()->first);
    QVERIFY(utf8FromCp1251(example.name()).rfind("Пример", 0) == 0);
    const CompositionOutcome outcome = optimizeComposition(compositionInput(example));
    QCOMPARE(outcome.status, CompositionStatus::Solved);

    // The next start finds the libraries the first one left: no question.
    program.exit();
    Modal::clearShown();
    program.app = startProgram(program.folder->path());
    QVERIFY(program.app);
    QCOMPARE(boxesCaptioned(FirstStart), 0);
    QCOMPARE(ReceiptStorage::instance()->entries().size(), std::size_t(1));
  }

  void anyLibraryFileMeansNoQuestion_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("materials") << QString::fromLatin1(MaterialStorage::FileName);
    QTest::newRow("norms") << QString::fromLatin1(NormStorage::FileName);
    QTest::newRow("receipts") << QString::fromLatin1(ReceiptStorage::FileName);
  }
  void anyLibraryFileMeansNoQuestion() {
    QFETCH(QString, file);
    program.folder = std::make_unique<QTemporaryDir>();
    QFile(program.folder->filePath(file)).open(QIODevice::WriteOnly);
    Modal::clearShown();
    program.app = startProgram(program.folder->path());
    QVERIFY(program.app);
    QCOMPARE(boxesCaptioned(FirstStart), 0);
    QCOMPARE(NormStorage::instance()->entries().size(), std::size_t(0));
  }

  // Answered no, nothing is added.
  void firstStartAnsweredNoAddsNothing() {
    program.folder = std::make_unique<QTemporaryDir>();
    writeNormsFile(program.folder->path(), NormsFixture);
    Modal::clearShown();
    program.app = startProgram(program.folder->path());
    QVERIFY(program.app);
    QCOMPARE(boxesCaptioned(FirstStart), 1);
    QCOMPARE(NormStorage::instance()->entries().size(), std::size_t(0));
    QCOMPARE(ReceiptStorage::instance()->entries().size(), std::size_t(0));
  }
};

QTEST_MAIN(TestStandardNorms)
#include "tst_standardnorms.moc"
