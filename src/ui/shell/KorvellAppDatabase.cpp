// The libraries on a PostgreSQL server: the start-up's branch for a database,
// the exit's send, and the command that chooses the server.
#include "shell/KorvellApp.h"

#include "database/DatabaseLine.h"
#include "database/DatabaseSource.h"
#include "database/DatabaseSync.h"
#include "DatabaseError.h"
#include "library/FolderPanel.h"
#include "library/LibraryMessages.h"
#include "platform/MessageBox.h"
#include "platform/ModalSeam.h"
#include "platform/QtInteraction.h"
#include "shell/MainWindow.h"
#include "undo/EditSteps.h"

#include <QFile>
#include <QInputDialog>
#include <QStatusBar>

namespace {

const QString Attention = QStringLiteral("Внимание!");
const QString Failure = QStringLiteral("Ошибка!");

} // namespace

bool KorvellApp::loadFromDatabase(const QString& connection) {
  DatabaseSource::Opened opened;
  try {
    WaitCursor wait(mainWindow_->interaction());
    opened = DatabaseSource::open(connection.toStdString(), [this](const std::string& folder) {
      return libraries_.load(folder, {}, LoadMode::Check);
    });
    // The rows are few next to a folder's million: read here, the trees sort them at once.
    mainWindow_->folderPanel()->bindLibraries(libraries_);
  } catch (const std::exception& error) {
    // A load begun is undone: the program goes on with its files.
    closeLibraries();
    MessageBox::error(mainWindow_.get(), Failure,
                      QString::fromUtf8(error.what()) +
                          QStringLiteral("\n\nБиблиотеки прочитаны из папки программы."));
    return false;
  }
  const QStringList errors = problemTexts(opened.problems);
  if (!errors.isEmpty())
    MessageBox::error(mainWindow_.get(), Failure, errors.join(QStringLiteral("\n\n")));
  const QStringList losses = lossTexts(libraries_.dataLosses());
  if (!losses.isEmpty())
    MessageBox::warning(mainWindow_.get(), Attention, losses.join(QStringLiteral("\n\n")));
  const std::string text = connection.toStdString();
  sync_ = std::make_unique<DatabaseSync>(libraries_, std::move(opened),
                                         DatabaseSync::journalPathFor(text), mainWindow_.get());
  auto* line = new DatabaseLine(mainWindow_.get());
  line->setLine(sync_->line(), {});
  mainWindow_->statusBar()->addPermanentWidget(line);
  connect(sync_.get(), &DatabaseSync::lineChanged, line, &DatabaseLine::setLine);
  connect(sync_.get(), &QObject::destroyed, line, &QObject::deleteLater);
  // The history is this user's: no undo sets old values over another's later change.
  connect(sync_.get(), &DatabaseSync::changedElsewhere, this,
          [this](Storage* storage, const std::string& id) {
            forgetDocument(*history_, *storage, id);
          });
  // A role that may only read gets a window that edits nothing; the sync
  // still puts back whatever reached a document by another way.
  services_.readOnly = !sync_->writable();
  mainWindow_->folderPanel()->setReadOnly(services_.readOnly);
  mainWindow_->updateCommands();
  emit librariesLoaded();
  return true;
}

bool KorvellApp::sendToDatabase() {
  QtInteraction interaction(mainWindow_.get());
  WaitCursor wait(interaction);
  if (sync_->sendNow())
    return true;
  MessageBox::warning(mainWindow_.get(), Attention,
                      QStringLiteral("Нет связи с базой: изменения, не отправленные на сервер "
                                     "(документов: %1), сохранены в журнале и будут отправлены "
                                     "при следующем запуске.")
                          .arg(sync_->waiting()));
  return true;
}

void KorvellApp::chooseDatabase() {
  QInputDialog dialog(mainWindow_.get());
  dialog.setWindowTitle(QStringLiteral("Библиотеки на сервере"));
  dialog.setLabelText(QStringLiteral(
      "Строка подключения к базе PostgreSQL (postgresql://сервер/база или host=… dbname=…).\n"
      "Пароль не вводите: его берут из ~/.pgpass. Пустая строка — библиотеки из папки программы."));
  dialog.setTextValue(sync_ ? DatabaseSource::remembered() : QString());
  if (Modal::run(dialog) != QDialog::Accepted)
    return;
  const QString connection = dialog.textValue().trimmed();
  if (!DatabaseSource::remember(connection))
    MessageBox::warning(mainWindow_.get(), Attention,
                        QStringLiteral("Строка подключения содержит пароль: он не запоминается. "
                                       "Для следующих запусков задайте его в ~/.pgpass."));
  // The libraries open now go as at the exit: saved to their files, or sent.
  if (!saveLibraries())
    return;
  mainWindow_->destroyDocumentWindows();
  closeLibraries();
  // Chosen here, it wins over KORVELL_DATABASE, an empty one too.
  databaseGiven_ = connection;
  databaseChosen_ = true;
  loadLibraries();
}
