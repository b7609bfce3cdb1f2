// The window on libraries kept on a real PostgreSQL server, which
// run_database_test.sh starts for the run: the load, an edit sent within a
// second, another copy's change reaching an open receipt, the three answers
// to a conflict, and the server stopped and started while the user edits.
#include "ShellFixture.h"

#include "database/DatabaseLine.h"
#include "database/DatabaseSync.h"
#include "DatabaseError.h"
#include "Libraries.h"
#include "LibraryDatabase.h"
#include "ImageLoad.h"
#include "PgConnection.h"
#include "Schema.h"

#include "documents/DocumentGrid.h"
#include "documents/DocumentWindow.h"
#include "grid/Grid.h"
#include "undo/Edit.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QLabel>
#include <QStatusBar>
#include <QUndoStack>
#include <QtTest>

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string connectionTo(const std::string& database) {
  return "host=" + env("KORVELL_TEST_PGHOST") + " user=" + env("KORVELL_TEST_PGUSER") +
         " dbname=" + database;
}

bool server(const char* what) {
  return std::system((env("KORVELL_TEST_PGSERVER") + " " + what + " >/dev/null 2>&1").c_str()) == 0;
}

// The record another copy would write for the same document under a new name.
std::string renamedRecord(const std::string& record, const std::string& name) {
  const std::size_t id = record.find('\n');
  const std::size_t oldName = record.find('\n', id + 1);
  const std::size_t body = record.find('\n', oldName + 1);
  return record.substr(0, oldName + 1) + name + record.substr(body);
}

} // namespace

class DatabaseWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir settings_;
  QTemporaryDir folder_;
  std::string database_;
  std::unique_ptr<KorvellApp> app_;
  int made_ = 0;
  std::string extra_; // more of the program's connection string
  std::string materialId_, receiptId_, spareId_;

  MaterialStorage& materials() { return *MaterialStorage::instance(); }
  ReceiptStorage& receipts() { return *ReceiptStorage::instance(); }
  QString line() const {
    auto* label = app_->mainWindow()->statusBar()->findChild<DatabaseLine*>();
    return label ? label->whole() : QString();
  }
  LibraryRow row(LibraryKind kind, const std::string& id) {
    LibraryDatabase other(connectionTo(database_));
    return *other.readRow(kind, id);
  }

  // Another copy writes the first material with a new price over the row as
  // it is (answered); its record is this copy's with that price, made and
  // undone at once, so this copy has nothing to send for it.
  LibraryRow writeTheirPrice(double price) {
    auto* material = static_cast<Material*>(materials().lookup(materialId_).get());
    const double was = material->pricePerTonne();
    material->setPrice(price);
    const std::string theirs = recordOf(materials(), *material);
    material->setPrice(was);
    const LibraryRow now = row(LibraryKind::Materials, materialId_);
    LibraryDatabase(connectionTo(database_))
        .update({{LibraryKind::Materials, materialId_, material->name(), theirs, now.revision}});
    return now;
  }

  // A database of its own with two materials, one receipt naming the first,
  // pushed from files the program wrote, and the program started on it.
  void startOnNewDatabase(const std::string& user = {},
                          const std::function<void()>& beforeStart = {}) {
    database_ = "korvell_window_" + std::to_string(::getpid()) + "_" + std::to_string(++made_);
    PgConnection(connectionTo("postgres")).exec(("CREATE DATABASE " + database_).c_str());
    QTemporaryDir files;
    shell::writeLibraries(files.path(), [&](shell::Storages& s) {
      materialId_ = shell::make(s.materials, "Щебень");
      spareId_ = shell::make(s.materials, "Песок");
      static_cast<Material*>(s.materials.lookup(materialId_).get())->setPrice(100);
      receiptId_ = shell::make(s.receipts, "Смесь");
      auto* receipt = static_cast<Receipt*>(s.receipts.lookup(receiptId_).get());
      receipt->addMaterial(materialId_);
      receipt->setShares({100});
    });
    ::Libraries libraries;
    libraries.load(QFile::encodeName(files.path() + "/").toStdString(), {}, LoadMode::Check);
    PgConnection plain(connectionTo(database_));
    createSchema(plain);
    LibraryDatabase(connectionTo(database_)).push(libraries, false);
    libraries.close();
    if (beforeStart)
      beforeStart();
    start(QString::fromStdString(connectionTo(database_) + (user.empty() ? "" : " user=" + user) +
                                 extra_));
  }

  void start(const QString& connection) {
    Modal::setScripted(true);
    app_ = std::make_unique<KorvellApp>(folder_.path());
    app_->setDatabase(connection);
    app_->start();
    QVERIFY(shell::waitFor([&] { return app_->hasLibraries(); }));
  }

private slots:
  void initTestCase() {
    QVERIFY(!env("KORVELL_TEST_PGHOST").empty());
    shell::isolateSettings(settings_.path());
  }

  void cleanup() {
    if (app_)
      app_->mainWindow()->close();
    app_.reset();
    Modal::clearAnswers();
    Modal::clearShown();
  }

  // Loaded from the server, an edit is there within a second, as its own
  // revision; a rename too; nothing is written into the program's folder.
  void anEditReachesTheServerWithinASecond() {
    startOnNewDatabase();
    QVERIFY(app_->databaseSync());
    QVERIFY2(line().contains(QStringLiteral("Библиотеки на сервере")), qPrintable(line()));
    QCOMPARE(materials().count(), 2);
    static_cast<Material*>(materials().lookup(materialId_).get())->setPrice(250);
    QElapsedTimer sent;
    sent.start();
    QVERIFY(shell::waitFor([&] { return row(LibraryKind::Materials, materialId_).revision == 2; }));
    QVERIFY(sent.elapsed() < 1000);
    materials().rename(spareId_, cp1251("Песок мытый"));
    QVERIFY(shell::waitFor([&] { return row(LibraryKind::Materials, spareId_).revision == 2; }));
    QVERIFY(QDir(folder_.path()).entryList(QDir::Files).isEmpty());
  }

  // Another copy's new price reaches this one's open receipt through the
  // setters: the receipt's price follows.
  void anotherCopysChangeReachesTheOpenReceipt() {
    startOnNewDatabase();
    app_->openDocument(KindReceipt, receiptId_);
    Receipt* receipt = static_cast<Receipt*>(receipts().lookup(receiptId_).get());
    const double before = receipt->mixPrice();
    Material* material = static_cast<Material*>(materials().lookup(materialId_).get());
    const LibraryRow now = writeTheirPrice(400);
    QVERIFY(shell::waitFor([&] { return material->pricePerTonne() == 400; }, 1000));
    QVERIFY(receipt->mixPrice() != before);
    QCOMPARE(row(LibraryKind::Materials, materialId_).revision, now.revision + 1);
  }

  // An undo never sets this user's old values over another copy's later
  // change: the steps that move that document leave it alone from then on,
  // and what they did to other documents is still taken back.
  void anUndoLeavesAnotherCopysLaterChange() {
    startOnNewDatabase();
    QUndoStack* history = app_->history();
    Edit::rename(history, materials(), spareId_, cp1251("своё"));
    const DocRef material = materials().lookup(materialId_);
    Edit::setField({history, &materials(), material}, QStringLiteral("цена"),
                   [&] { static_cast<Material*>(material.get())->setPrice(150); });
    QVERIFY(shell::waitFor([&] { return app_->databaseSync()->waiting() == 0; }));
    auto* mine = static_cast<Material*>(material.get());
    const LibraryRow now = writeTheirPrice(400);
    QVERIFY(shell::waitFor([&] { return mine->pricePerTonne() == 400; }));
    history->undo(); // the price: theirs stays
    QCOMPARE(mine->pricePerTonne(), 400.0);
    history->undo(); // the rename of the other material is taken back
    QCOMPARE(materials().lookup(spareId_)->name(), cp1251("Песок"));
    std::string name;
    QVERIFY(shell::waitFor([&] {
      stateOfRecord(LibraryKind::Materials, row(LibraryKind::Materials, spareId_).record, {}, name);
      return name == cp1251("Песок");
    }));
    QCOMPARE(row(LibraryKind::Materials, materialId_).revision, now.revision + 1);
    QCOMPARE(mine->pricePerTonne(), 400.0);
  }

  // Another copy writes a receipt and the new material it names in one
  // transaction, the receipt first: here the receipt ends with that material.
  void aReceiptHeardBeforeItsNewMaterialTakesItOnceItCame() {
    startOnNewDatabase();
    const LibraryRow receipt = row(LibraryKind::Receipts, receiptId_);
    const LibraryRow spare = row(LibraryKind::Materials, spareId_);
    const std::string newId = "00000000-0000-4000-8000-000000000001";
    std::string theirs = receipt.record;
    theirs.replace(theirs.find(materialId_), materialId_.size(), newId);
    std::string material = spare.record;
    material.replace(material.find(spareId_), spareId_.size(), newId);
    LibraryDatabase(connectionTo(database_))
        .update({{LibraryKind::Receipts, receiptId_, cp1251("Смесь"), theirs, receipt.revision},
                 {LibraryKind::Materials, newId, cp1251("Песок"), material, 0}});
    auto* here = static_cast<Receipt*>(receipts().lookup(receiptId_).get());
    QVERIFY(shell::waitFor([&] {
      return here->entries().size() == 1 && here->entries()[0].material->id() == newId;
    }));
    QVERIFY(materials().lookup(newId));
    QCOMPARE(row(LibraryKind::Receipts, receiptId_).revision, receipt.revision + 1);
  }

  // Renamed here and there at once: the user is told who and when, and each
  // answer keeps what it says.
  void aConflictAsksWhatToKeep_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("theirs") << int(QMessageBox::Yes);
    QTest::newRow("mine") << int(QMessageBox::No);
    QTest::newRow("copy") << int(QMessageBox::Save);
  }
  void aConflictAsksWhatToKeep() {
    QFETCH(int, answer);
    startOnNewDatabase();
    const LibraryRow read = row(LibraryKind::Materials, spareId_);
    materials().rename(spareId_, cp1251("моё"));
    LibraryDatabase(connectionTo(database_))
        .update({{LibraryKind::Materials, spareId_, cp1251("их"),
                  renamedRecord(read.record, cp1251("их")), read.revision}});
    Modal::answerNextBox(QMessageBox::StandardButton(answer));
    QVERIFY(shell::waitFor([&] { return Modal::pendingAnswers() == 0 && app_->databaseSync()->waiting() == 0; }));
    const QList<Modal::Shown> boxes = Modal::shownBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].text.contains(QString::fromStdString(env("KORVELL_TEST_PGUSER"))),
             qPrintable(boxes[0].text));
    const std::string local = materials().lookup(spareId_)->name();
    QVERIFY(shell::waitFor([&] {
      const LibraryRow there = row(LibraryKind::Materials, spareId_);
      return there.revision == (answer == QMessageBox::No ? 3 : 2);
    }));
    QCOMPARE(local, cp1251(answer == QMessageBox::No ? "моё" : "их"));
    if (answer == QMessageBox::Save) {
      QCOMPARE(materials().count(), 3);
      QVERIFY(shell::waitFor([&] {
        return LibraryDatabase(connectionTo(database_)).read().materials.rows.size() == 3;
      }));
    }
  }

  // The server stopped while the user edits: the line says so, the edits
  // wait in the journal, and once the server is back they are sent in order.
  void editsMadeWhileTheServerIsGoneAreSentWhenItIsBack() {
    startOnNewDatabase();
    QVERIFY(server("stop"));
    materials().rename(spareId_, cp1251("первое"));
    static_cast<Material*>(materials().lookup(materialId_).get())->setPrice(321);
    QVERIFY(shell::waitFor([&] { return line().contains(QStringLiteral("Нет связи")); }));
    QVERIFY(QFile::exists(DatabaseSync::journalPathFor(connectionTo(database_))));
    materials().rename(spareId_, cp1251("второе"));
    QVERIFY(server("start"));
    QVERIFY(shell::waitFor([&] { return app_->databaseSync()->waiting() == 0; }, 10000));
    QVERIFY2(line().contains(QStringLiteral("Библиотеки на сервере")), qPrintable(line()));
    LibraryDatabase other(connectionTo(database_));
    QCOMPARE(other.readRow(LibraryKind::Materials, spareId_)->revision, 2);
    const ReceiptSources none;
    std::string name;
    stateOfRecord(LibraryKind::Materials, other.readRow(LibraryKind::Materials, spareId_)->record,
                  none, name);
    QCOMPARE(name, cp1251("второе"));
    QCOMPARE(std::get<MaterialState>(stateOfRecord(
                 LibraryKind::Materials,
                 other.readRow(LibraryKind::Materials, materialId_)->record, none, name))
                 .pricePerTonne,
             321.0);
    QVERIFY(!QFile::exists(DatabaseSync::journalPathFor(connectionTo(database_))));
  }

  // A reconnect that waits on a server gone silent (a TCP peer that answers
  // nothing, held up to the connect timeout) leaves the window answering.
  void aReconnectDoesNotHoldTheWindow() {
    // Listens and never accepts: the system completes the handshake, nobody answers.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    QVERIFY(::bind(silent, reinterpret_cast<sockaddr*>(&address), size) == 0);
    QVERIFY(::listen(silent, 8) == 0);
    QVERIFY(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size) == 0);
    const auto closeSilent = qScopeGuard([silent] { ::close(silent); });
    const auto tried = [silent] {
      pollfd waiting{silent, POLLIN, 0};
      return ::poll(&waiting, 1, 0) > 0;
    };
    // The socket first, while the server is there; the silent peer once it is gone.
    extra_ = " host=" + env("KORVELL_TEST_PGHOST") + ",127.0.0.1 port=5432," +
             std::to_string(ntohs(address.sin_port));
    startOnNewDatabase();
    extra_.clear();
    QVERIFY(server("stop"));
    static_cast<Material*>(materials().lookup(materialId_).get())->setPrice(555);
    QVERIFY(shell::waitFor([&] { return line().contains(QStringLiteral("Нет связи")); }));
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0, triedAt = -1;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] {
      longest = std::max(longest, clock.elapsed() - last);
      last = clock.elapsed();
      if (triedAt < 0 && tried())
        triedAt = last;
    });
    tick.start(20);
    QVERIFY(shell::waitFor([&] { return triedAt >= 0 && clock.elapsed() - triedAt > 1500; }, 10000));
    QVERIFY2(longest < 1000, qPrintable(QString::number(longest)));
    QVERIFY(server("start"));
    QVERIFY(shell::waitFor([&] { return app_->databaseSync()->waiting() == 0; }, 15000));
    QCOMPARE(row(LibraryKind::Materials, materialId_).revision, 2);
  }

  // A long connection string does not widen the status bar: the line is
  // shortened, the whole of it in the tooltip, never the password.
  void aLongConnectionStringIsShortenedInTheLine() {
    extra_ = " password=not-shown application_name=" + std::string(300, 'k');
    startOnNewDatabase();
    extra_.clear();
    QStatusBar* bar = app_->mainWindow()->statusBar();
    auto* label = bar->findChild<DatabaseLine*>();
    QVERIFY(label);
    QVERIFY(line().contains(QString(300, QLatin1Char('k'))));
    QVERIFY2(bar->minimumSizeHint().width() < 400,
             qPrintable(QString::number(bar->minimumSizeHint().width())));
    QVERIFY(label->sizeHint().width() < 400);
    QVERIFY(label->text().contains(QChar(0x2026)));
    QVERIFY(label->toolTip().contains(line()));
    for (const QString& shown : {label->text(), label->toolTip()})
      QVERIFY(!shown.contains(QStringLiteral("not-shown")));
  }

  // A send the server refuses for a reason of its own is tried again on its
  // own, and the line says so; once the server takes it, nothing else is needed.
  void aRefusedSendIsTriedAgainOnItsOwn() {
    startOnNewDatabase();
    PgConnection admin(connectionTo(database_));
    admin.exec("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
               "$$BEGIN RAISE EXCEPTION 'closed for the night'; END$$");
    admin.exec("CREATE TRIGGER refuse BEFORE UPDATE ON materials FOR EACH ROW "
               "EXECUTE FUNCTION refuse()");
    static_cast<Material*>(materials().lookup(materialId_).get())->setPrice(444);
    QVERIFY(shell::waitFor([&] { return line().contains(QStringLiteral("новая попытка")); }));
    QVERIFY(app_->databaseSync()->waiting() > 0);
    admin.exec("DROP TRIGGER refuse ON materials");
    QVERIFY(shell::waitFor([&] { return app_->databaseSync()->waiting() == 0; }, 10000));
    QCOMPARE(row(LibraryKind::Materials, materialId_).revision, 2);
    QVERIFY2(!line().contains(QStringLiteral("отказал")), qPrintable(line()));
  }

  // The edits of one moment, as a batch re-costing makes them, go in one
  // transaction: every row they wrote carries the same transaction id.
  void theEditsOfOneMomentAreOneTransaction() {
    startOnNewDatabase();
    static_cast<Material*>(materials().lookup(materialId_).get())->setPrice(111);
    static_cast<Material*>(materials().lookup(spareId_).get())->setPrice(222);
    QVERIFY(shell::waitFor([&] { return app_->databaseSync()->waiting() == 0; }));
    PgConnection other(connectionTo(database_));
    QCOMPARE(other.exec("SELECT count(DISTINCT xmin::text)::bigint FROM materials"
                        " WHERE revision = 2")
                 .bigint(0, 0),
             1);
    QCOMPARE(other.exec("SELECT count(*)::bigint FROM materials WHERE revision = 2").bigint(0, 0), 2);
  }

  // A material that a receipt on the server names is not deleted, though no
  // receipt loaded here names it yet; a receipt is deleted there too.
  void aDeleteIsCheckedAgainstTheServersReceipts() {
    startOnNewDatabase();
    const LibraryRow receipt = row(LibraryKind::Receipts, receiptId_);
    std::string record = receipt.record;
    record.replace(record.find(receiptId_), receiptId_.size(), "another-receipt");
    record.replace(record.find(materialId_), materialId_.size(), spareId_);
    LibraryDatabase(connectionTo(database_))
        .update({{LibraryKind::Receipts, "another-receipt", cp1251("Другая"), record, 0}});
    // At once, before this copy hears of that receipt.
    shell::selectInTree(app_->mainWindow(), KindMaterial, spareId_);
    Modal::answerNextBox(QMessageBox::Yes);
    app_->deleteDocument();
    QVERIFY(materials().lookup(spareId_));
    QVERIFY2(Modal::shownBoxes().last().text.contains(QStringLiteral("рецепт")),
             qPrintable(Modal::shownBoxes().last().text));
    QVERIFY(LibraryDatabase(connectionTo(database_)).readRow(LibraryKind::Materials, spareId_));
    shell::selectInTree(app_->mainWindow(), KindReceipt, receiptId_);
    Modal::answerNextBox(QMessageBox::Yes);
    app_->deleteDocument();
    QVERIFY(!receipts().lookup(receiptId_));
    QVERIFY(shell::waitFor([&] {
      return !LibraryDatabase(connectionTo(database_)).readRow(LibraryKind::Receipts, receiptId_);
    }));
  }

  // Another copy deletes a material just as a receipt here takes it (no
  // receipt there names it yet): the material goes back with the receipt.
  void aMaterialDeletedElsewhereWhileAReceiptHereTakesItGoesBack() {
    startOnNewDatabase();
    const LibraryRow spare = row(LibraryKind::Materials, spareId_);
    static_cast<Receipt*>(receipts().lookup(receiptId_).get())->addMaterial(spareId_);
    LibraryDatabase(connectionTo(database_)).remove(LibraryKind::Materials, spareId_, spare.revision);
    QVERIFY(shell::waitFor([&] { return row(LibraryKind::Receipts, receiptId_).revision == 2; }));
    QVERIFY(materials().lookup(spareId_));
    const std::optional<LibraryRow> back =
        LibraryDatabase(connectionTo(database_)).readRow(LibraryKind::Materials, spareId_);
    QVERIFY(back);
    QCOMPARE(back->record, spare.record);
  }

  // A role given SELECT alone reads everything; an edit goes back to what the
  // database holds, and the window says why.
  void aReadOnlyRoleChangesNothing() {
    const std::string reader = "korvell_reader_" + std::to_string(::getpid()) + "_" +
                               std::to_string(made_ + 1);
    PgConnection(connectionTo("postgres")).exec(("CREATE ROLE " + reader + " LOGIN").c_str());
    startOnNewDatabase(reader, [&] {
      PgConnection(connectionTo(database_))
          .exec(("GRANT SELECT ON materials, norms, receipts, schema_version TO " + reader).c_str());
    });
    QVERIFY(app_->databaseSync() && !app_->databaseSync()->writable());
    QVERIFY2(line().contains(QStringLiteral("только для чтения")), qPrintable(line()));
    QCOMPARE(receipts().count(), 1);
    // The window edits nothing: the commands that write are off, reading ones on,
    MainWindow* window = app_->mainWindow();
    shell::selectInTree(window, KindMaterial, materialId_);
    window->updateCommands();
    for (const CommandId id : {IdNewMaterial, IdRenameDocument, IdDeleteDocument, IdImportMaterials,
                               IdWhatIf, IdStandardNorms})
      QVERIFY2(!window->action(id)->isEnabled(), qPrintable(window->action(id)->text()));
    QVERIFY(window->action(IdExportSelected)->isEnabled());
    QVERIFY(window->action(IdDatabase)->isEnabled());
    // no name is typed into the tree, and no cell of an open document takes an edit.
    LibraryTree* tree = window->folderPanel()->tree(KindMaterial);
    QVERIFY(tree->isReadOnly());
    QTest::keyClick(tree, Qt::Key_F2);
    QVERIFY(!tree->findChild<QLineEdit*>());
    tree->setReadOnly(false); // the same key on a writable tree opens the label's editor
    QTest::keyClick(tree, Qt::Key_F2);
    QVERIFY(tree->findChild<QLineEdit*>());
    QTest::keyClick(tree->findChild<QLineEdit*>(), Qt::Key_Escape);
    tree->setReadOnly(true);
    app_->openDocument(KindReceipt, receiptId_);
    DocumentWindow* frame = window->activeDocumentWindow();
    QVERIFY(frame);
    window->updateCommands();
    for (const CommandId id : {IdAddMaterial, IdOptimize, IdTradeoff})
      QVERIFY2(!window->action(id)->isEnabled(), qPrintable(window->action(id)->text()));
    QVERIFY(window->action(IdReport)->isEnabled());
    Grid* grid = frame->gridView()->grid();
    QVERIFY(grid->isReadOnly());
    // A cell that takes edits in a writable window.
    grid->setReadOnly(false);
    int editable = 1;
    while (editable < grid->rowCount() && !grid->isEditable(editable, 1))
      ++editable;
    grid->setReadOnly(true);
    QVERIFY(editable < grid->rowCount());
    grid->setFocusCell(editable, 1);
    QVERIFY(!grid->editFocusCell());
    QTest::keyClicks(grid->view(), QStringLiteral("5"));
    QVERIFY(!grid->isEditing());
    // What reaches a document by another way is put back, and said so.
    Material* material = static_cast<Material*>(materials().lookup(materialId_).get());
    material->setPrice(999);
    QVERIFY(shell::waitFor([&] { return material->pricePerTonne() == 100; }));
    QVERIFY(!Modal::shownBoxes().isEmpty());
    QVERIFY2(Modal::shownBoxes().last().text.contains(QStringLiteral("только для чтения")),
             qPrintable(Modal::shownBoxes().last().text));
    QCOMPARE(row(LibraryKind::Materials, materialId_).revision, 1);
  }

  // Edits a run could not send (it ended while the server was gone) are
  // applied at the next start and sent.
  void aJournalLeftByALastRunIsSentAtTheStart() {
    startOnNewDatabase({}, [&] {
      const LibraryRow read = row(LibraryKind::Materials, spareId_);
      ChangeJournal(QFile::encodeName(DatabaseSync::journalPathFor(connectionTo(database_)))
                        .toStdString())
          .append({ChangeJournal::Entry::Op::Update,
                   {LibraryKind::Materials, spareId_, cp1251("из журнала"),
                    renamedRecord(read.record, cp1251("из журнала")), read.revision}});
    });
    QCOMPARE(materials().lookup(spareId_)->name(), cp1251("из журнала"));
    QVERIFY(shell::waitFor([&] { return row(LibraryKind::Materials, spareId_).revision == 2; }));
    QVERIFY(!QFile::exists(DatabaseSync::journalPathFor(connectionTo(database_))));
  }

  // The menu's command opens a server's libraries and back the files; the
  // string is remembered for the next start, never with its password.
  void theCommandChoosesTheServerAndRemembersNoPassword() {
    startOnNewDatabase();
    app_->mainWindow()->close();
    app_.reset();
    start(QString());
    QVERIFY(!app_->databaseSync()); // the database of the last test was not remembered
    const QString given =
        QString::fromStdString(connectionTo(database_)) + QStringLiteral(" password=not-shown");
    Modal::answerNext<QInputDialog>([&](QInputDialog& dialog) {
      dialog.setTextValue(given);
      dialog.accept();
    });
    app_->chooseDatabase();
    QVERIFY(app_->databaseSync());
    QCOMPARE(materials().count(), 2);
    QVERIFY(Modal::shownBoxes().last().text.contains(QStringLiteral("пароль")));
    const QString remembered = DatabaseSource::remembered();
    QVERIFY2(!remembered.contains(QStringLiteral("not-shown")), qPrintable(remembered));
    QVERIFY(remembered.contains(QString::fromStdString(database_)));
    QVERIFY(!line().contains(QStringLiteral("not-shown")));
    // Without a string: the program folder's files again.
    Modal::answerNext<QInputDialog>([&](QInputDialog& dialog) {
      dialog.setTextValue(QString());
      dialog.accept();
    });
    app_->chooseDatabase();
    QVERIFY(!app_->databaseSync());
    // The files load on a worker, as at a start.
    QVERIFY(shell::waitFor([&] { return app_->hasLibraries(); }));
    QVERIFY(DatabaseSource::remembered().isEmpty());
  }

  // What cannot be opened is one message without the password, and the
  // program goes on with its files.
  void aDatabaseThatCannotBeOpenedLeavesTheFiles() {
    start(QString::fromStdString("host=" + env("KORVELL_TEST_PGHOST") +
                                 " dbname=no_such_database password=not-shown"));
    QVERIFY(!app_->databaseSync());
    const QList<Modal::Shown> boxes = Modal::shownBoxes();
    QVERIFY(!boxes.isEmpty());
    QVERIFY2(boxes[0].text.contains(QStringLiteral("Библиотеки прочитаны из папки программы")),
             qPrintable(boxes[0].text));
    QVERIFY(!boxes[0].text.contains(QStringLiteral("not-shown")));
    QVERIFY(app_->hasLibraries());
  }
};

QTEST_MAIN(DatabaseWindowTest)
#include "tst_databasewindow.moc"
