// The start-up load on its worker: the window answers while it runs, nothing
// acts on libraries before they are in, and an exit meanwhile neither saves
// nor loses. The worker is held at its start through the loader's seam for as
// long as a test needs a load that is still running.
#include "ShellFixture.h"

#include "shell/LibraryLoader.h"
#include "shell/LoadProgress.h"

#include <QLineEdit>
#include <QStatusBar>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace shell;

class TestStartupLoad : public QObject {
  Q_OBJECT

  QTemporaryDir settingsDir;
  std::unique_ptr<QTemporaryDir> folder;
  std::unique_ptr<KorvellApp> app;
  // Set by the test to let the held worker read; set by the worker once it
  // saw the load abandoned.
  std::atomic<bool> release{false};
  std::atomic<bool> sawAbandoned{false};

  MainWindow* frame() const { return app->mainWindow(); }
  QString path(const char* name) const { return folder->path() + "/" + name; }

  void fillSample() { writeSampleLibraries(folder->path()); }

  // The program started with its worker held before the first byte is read.
  void startHeld() {
    release = false;
    sawAbandoned = false;
    LibraryLoader::setBeforeRead([this](const std::function<bool()>& abandoned) {
      while (!release && !abandoned())
        std::this_thread::yield();
      sawAbandoned = abandoned();
    });
    Modal::setScripted(true);
    app = std::make_unique<KorvellApp>(folder->path());
    app->start();
    frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame()));
    QVERIFY(waitFor([this] { return app->isLoading(); }));
  }

  QStringList folderListing() const {
    return QDir(folder->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }

private slots:
  void initTestCase() { isolateSettings(settingsDir.path()); }

  void init() {
    QSettings().clear();
    Modal::clearShown();
    folder = std::make_unique<QTemporaryDir>();
  }

  void cleanup() {
    release = true;
    app.reset();
    LibraryLoader::setBeforeRead(nullptr);
  }

  // The folder is locked before anything is read, the window takes keys and
  // commands meanwhile, and the progress line shows; the libraries arrive in
  // the trees once read, under the filter typed while they loaded.
  void theWindowAnswersWhileTheLibrariesLoad() {
    fillSample();
    startHeld();
    QVERIFY(!app->hasLibraries());
    Libraries second;
    const std::vector<LibraryProblem> problems = second.load(QFile::encodeName(folder->path() + "/").toStdString());
    QVERIFY(!problems.empty());
    QCOMPARE(int(problems.front().kind), int(LibraryProblem::Kind::InUse));

    QCOMPARE(frame()->cursor().shape(), Qt::BusyCursor);
    QVERIFY(waitFor([this] { return frame()->loadProgress()->isVisible(); }));
    QVERIFY2(frame()->loadProgress()->text()->text().startsWith("Загрузка библиотек"),
             qPrintable(frame()->loadProgress()->text()->text()));
    // Keys reach the window: the filter takes what is typed, a view command runs.
    QLineEdit* filter = frame()->folderPanel()->filter(KindMaterial);
    frame()->folderPanel()->showTree(frame()->folderPanel()->tree(KindMaterial));
    filter->setFocus();
    QTest::keyClicks(filter, QStringLiteral("5-2"));
    QCOMPARE(frame()->folderPanel()->tree(KindMaterial)->filter(), QStringLiteral("5-2"));
    frame()->runCommand(IdViewStatusBar);
    QVERIFY(frame()->statusBar()->isHidden());
    frame()->runCommand(IdViewStatusBar);
    QVERIFY(!frame()->statusBar()->isHidden());

    QVERIFY(app->isLoading());
    release = true;
    QVERIFY(waitFor([this] { return app->hasLibraries(); }));
    QVERIFY(!app->isLoading());
    QCOMPARE(itemTexts(frame()->folderPanel()->tree(KindMaterial)), QStringList({"Щебень 5-20"}));
    QCOMPARE(itemTexts(frame()->folderPanel()->tree(KindReceipt)), QStringList({"Смесь А"}));
    QVERIFY(!frame()->loadProgress()->isVisible());
    QCOMPARE(frame()->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(Modal::shown().isEmpty());
  }

  // Until the libraries are in, no command that needs them is on, and one
  // run anyway does nothing; all are on again after.
  void commandsOnLibrariesWaitForTheLoad() {
    fillSample();
    startHeld();
    const CommandId needLibraries[] = {IdNewReceipt,    IdNewMaterial,     IdNewNorm,
                                       IdImportMaterials, IdReoptimize,    IdStandardNorms,
                                       IdExportLibrary, IdOpenDocument,    IdRenameDocument,
                                       IdDeleteDocument, IdWhatIf,         IdCompareReceipts};
    for (CommandId id : needLibraries)
      QVERIFY2(!frame()->action(id)->isEnabled(), qPrintable(frame()->action(id)->text()));
    for (CommandId id : {IdNewMaterial, IdNewReceipt, IdImportMaterials})
      frame()->runCommand(id);
    QVERIFY(frame()->documentWindows().isEmpty());
    QVERIFY(Modal::shown().isEmpty());
    QVERIFY(frame()->action(IdAppExit)->isEnabled());

    release = true;
    QVERIFY(waitFor([this] { return app->hasLibraries(); }));
    for (CommandId id : {IdNewReceipt, IdNewMaterial, IdNewNorm, IdImportMaterials, IdReoptimize})
      QVERIFY2(frame()->action(id)->isEnabled(), qPrintable(frame()->action(id)->text()));
    frame()->runCommand(IdNewMaterial);
    QCOMPARE(frame()->documentWindows().size(), 1);
  }

  // An exit while the libraries load drops what was read: no file is written
  // or copied, a damaged one stays as it was, no box asks anything, and the
  // next start finds the folder free and reports the damage as ever.
  void anExitWhileLoadingNeitherSavesNorLoses() {
    fillSample();
    {
      QFile file(path("materials.storage"));
      QVERIFY(file.open(QIODevice::Append));
      file.write("garbage\nmaterial\n");
    }
    const QStringList listing = folderListing();
    const QByteArray materials = fileBytes(path("materials.storage"));
    const QByteArray norms = fileBytes(path("norms.storage"));
    const QByteArray receipts = fileBytes(path("receipts.storage"));
    startHeld();
    frame()->close();
    QVERIFY(!frame()->isVisible());
    QVERIFY(!app->isLoading());
    QVERIFY(!app->hasLibraries());
    QVERIFY(sawAbandoned);
    app.reset();
    QCOMPARE(folderListing(), listing);
    QCOMPARE(fileBytes(path("materials.storage")), materials);
    QCOMPARE(fileBytes(path("norms.storage")), norms);
    QCOMPARE(fileBytes(path("receipts.storage")), receipts);
    QVERIFY(Modal::shown().isEmpty());

    LibraryLoader::setBeforeRead(nullptr);
    app = startProgram(folder->path());
    QVERIFY(app);
    QCOMPARE(Modal::shown().size(), 1);
    QCOMPARE(Modal::shown().first().caption, QStringLiteral("Внимание!"));
    QCOMPARE(QDir(folder->path()).entryList({"materials.storage.bak-*"}).size(), 1);
  }

  // A load that fails on its worker as a whole keeps nothing it read and
  // says so in one box; the files stay as they were, and the exit writes none.
  void aLoadThatFailsOnItsWorkerKeepsNothing() {
    fillSample();
    const QByteArray materials = fileBytes(path("materials.storage"));
    LibraryLoader::setBeforeRead([](const std::function<bool()>&) {
      throw std::runtime_error("no memory");
    });
    Modal::setScripted(true);
    app = std::make_unique<KorvellApp>(folder->path());
    app->start();
    QVERIFY(waitFor([this] { return !Modal::shown().isEmpty(); }));
    QVERIFY(!app->isLoading());
    QVERIFY(!app->hasLibraries());
    QCOMPARE(Modal::shown().size(), 1);
    QCOMPARE(Modal::shown().first().caption, QStringLiteral("Ошибка!"));
    QVERIFY2(Modal::shown().first().text.startsWith("Неизвестная ошибка при чтении библиотек:"),
             qPrintable(Modal::shown().first().text));
    frame()->close();
    app.reset();
    QCOMPARE(fileBytes(path("materials.storage")), materials);
  }

  // A load abandoned while it reads ends at its next document: the worker is
  // let go at once and the close waits for it, then every file is as it was.
  void anExitInTheMiddleOfAReadEndsIt() {
    writeLibraries(folder->path(), [](Storages& l) {
      std::vector<std::string> names(200000, cp1251("Щебень гранитный"));
      l.materials.createAll(names);
    });
    const QByteArray materials = fileBytes(path("materials.storage"));
    const QStringList listing = folderListing();
    startHeld();
    release = true;
    // Closed as soon as the worker has begun reading, well before it is done.
    QVERIFY(waitFor([this] { return app->documentsLoaded() > 0 || !app->isLoading(); }));
    frame()->close();
    QVERIFY(!app->isLoading());
    QVERIFY(!app->hasLibraries());
    app.reset();
    QCOMPARE(folderListing(), listing);
    QCOMPARE(fileBytes(path("materials.storage")), materials);
  }
};

QTEST_MAIN(TestStartupLoad)
#include "tst_startupload.moc"
