#include "shell/KorvellApp.h"

#include "shell/AboutDialog.h"
#include "batch/BatchDialog.h"
#include "documents/DocumentWindow.h"
#include "shell/LibraryLoader.h"
#include "shell/MainWindow.h"
#include "batch/CompareDialog.h"
#include "exchange/DocumentExchange.h"
#include "exchange/StandardNormsActions.h"
#include "library/FolderPanel.h"
#include "library/LibraryMessages.h"
#include "platform/MessageBox.h"
#include "platform/ModalSeam.h"
#include "platform/QtInteraction.h"
#include "platform/QtText.h"
#include "library/RenameDialog.h"
#include "FolderSource.h"
#include "Storages.h"
#include "library/LibraryTree.h"
#include "database/DatabaseSource.h"
#include "database/DatabaseSync.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>
#include <QUndoStack>

#include <climits>
#include <unistd.h>

namespace {

const QString Attention = QStringLiteral("Внимание!");
const QString Failure = QStringLiteral("Ошибка!");

} // namespace

KorvellApp::KorvellApp(const QString& programFolder)
    : history_(new QUndoStack(this)), folderGiven_(programFolder),
      loader_(new LibraryLoader(this)) {
  connect(loader_, &LibraryLoader::finished, this, &KorvellApp::finishLoad);
  QCoreApplication::setOrganizationName(QString::fromLatin1(OrganisationName));
  QCoreApplication::setApplicationName(QString::fromLatin1(ApplicationName));
}

KorvellApp::~KorvellApp() {
  // A run that never reached the normal exit still releases in its order.
  if (mainWindow_)
    mainWindow_->destroyDocumentWindows();
  closeLibraries();
  mainWindow_.reset();
}

std::string KorvellApp::executableFolder() {
  // The bytes of the path as the system has them: a folder whose name is no
  // UTF-8 would not survive a trip through QString.
  std::string path(PATH_MAX, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
    return {};
  path.resize(static_cast<std::size_t>(length));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool KorvellApp::installTranslations(QCoreApplication& qtApplication) {
  auto* translator = new QTranslator(&qtApplication);
  if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

void KorvellApp::start() {
  mainWindow_ = std::make_unique<MainWindow>(*this);
  services_.history = history_;
  services_.interaction = &mainWindow_->interaction();
  services_.libraries = &libraries_;
  services_.showDone = [this](const QString& text) {
    if (mainWindow_)
      mainWindow_->showDone(text);
  };
  FolderPanel* panel = mainWindow_->folderPanel();
  connect(panel, &FolderPanel::selectionChanged, this,
          [this](DocumentKind kind, const QString& id) { setSelection(kind, id.toStdString()); });
  connect(panel, &FolderPanel::openRequested, this,
          [this](DocumentKind kind, const QString& id) { openDocument(kind, id.toStdString()); });
  connect(mainWindow_.get(), &MainWindow::closing, this, [this] {
    // Everything is saved: the window leaves the screen before the documents
    // are released, which takes a large library a few tenths of a second.
    mainWindow_->hide();
    QGuiApplication::sync();
    closeLibraries();
  });
  mainWindow_->show();
  QMetaObject::invokeMethod(this, &KorvellApp::loadLibraries, Qt::QueuedConnection);
}

void KorvellApp::loadLibraries() {
  if (!mainWindow_ || libraries_.exists() || loader_->isRunning())
    return;
  std::string folder =
      folderGiven_.isEmpty() ? executableFolder() : QFile::encodeName(folderGiven_).toStdString();
  // Without a folder there is nothing to read; the commands then do nothing.
  if (folder.empty()) {
    MessageBox::error(mainWindow_.get(), Failure,
                      QStringLiteral("Не удалось определить папку программы: библиотеки не "
                                     "загружены, изменения не будут сохранены."));
    return;
  }
  if (folder.back() != '/')
    folder += '/';
  programFolder_ = QFile::decodeName(folder.c_str());
  services_.programFolder = programFolder_;
  if (const QString database =
          databaseChosen_ ? databaseGiven_ : DatabaseSource::chosen(databaseGiven_);
      !database.isEmpty() && loadFromDatabase(database))
    return;
  // Asked before the load, which makes the missing files.
  firstStart_ = StandardNormsActions::holdsNoLibrary(folder);
  loader_->start(std::make_unique<FolderSource>(folder));
  mainWindow_->beginLoadProgress();
  mainWindow_->updateCommands();
}

bool KorvellApp::isLoading() const { return loader_->isRunning(); }

std::uint64_t KorvellApp::documentsLoaded() const { return loader_->documentsRead(); }

void KorvellApp::finishLoad() {
  mainWindow_->endLoadProgress();
  QStringList errors;
  {
    // The trees take their sorted rows at once, but a large library's still take a moment.
    WaitCursor wait(mainWindow_->interaction());
    FolderPanel::PreparedRows rows = loader_->handOver(libraries_);
    mainWindow_->folderPanel()->bindLibraries(libraries_, std::move(rows));
    errors = problemTexts(loader_->problems());
  }
  if (!errors.isEmpty())
    MessageBox::error(mainWindow_.get(), Failure, errors.join(QStringLiteral("\n\n")));
  const QStringList losses = lossTexts(libraries_.dataLosses());
  if (!losses.isEmpty())
    MessageBox::warning(mainWindow_.get(), Attention, losses.join(QStringLiteral("\n\n")));
  if (firstStart_ && errors.isEmpty())
    StandardNormsActions::offerFirstStart(mainWindow_.get(), libraries_, services_);
  mainWindow_->updateCommands();
  emit librariesLoaded();
}

bool KorvellApp::saveLibraries() {
  if (!libraries_.exists())
    return true;
  if (sync_)
    return sendToDatabase();
  for (;;) {
    QStringList errors;
    {
      QtInteraction interaction(mainWindow_.get());
      WaitCursor wait(interaction);
      errors = problemTexts(libraries_.save());
    }
    if (errors.isEmpty())
      return true;
    // The edits are still in memory: the user may free room or fix the folder and try again.
    const auto answer = MessageBox::show(
        mainWindow_.get(), QMessageBox::Critical, Failure,
        errors.join(QStringLiteral("\n\n")) +
            QStringLiteral("\n\nИзменения ещё не потеряны. «Повторить» — сохранить снова, "
                           "«Отмена» — не выходить из программы, «Не сохранять» — выйти, "
                           "потеряв изменения."),
        QMessageBox::Retry | QMessageBox::Cancel | QMessageBox::Discard, QMessageBox::Cancel);
    if (answer == QMessageBox::Retry)
      continue;
    return answer == QMessageBox::Discard;
  }
}

Storage* KorvellApp::storage(DocumentKind kind) const {
  switch (kind) {
  case KindReceipt:
    return libraries_.receipts();
  case KindMaterial:
    return libraries_.materials();
  case KindNorm:
    return libraries_.norms();
  case KindNone:
    break;
  }
  return nullptr;
}

void KorvellApp::closeLibraries() {
  if (loader_->isRunning()) {
    // Nothing read is the user's yet, and nothing of it was saved.
    QtInteraction interaction(mainWindow_.get());
    WaitCursor wait(interaction);
    loader_->abandon();
    if (mainWindow_)
      mainWindow_->endLoadProgress();
  }
  if (!libraries_.exists())
    return;
  setSelection(KindNone, std::string());
  // The steps name the storages that go now.
  history_->clear();
  if (sync_)
    sync_->detach();
  if (mainWindow_)
    mainWindow_->folderPanel()->unbindTrees();
  libraries_.close();
  sync_.reset();
  services_.readOnly = false;
  if (mainWindow_)
    mainWindow_->folderPanel()->setReadOnly(false);
  emit librariesClosed();
}

void KorvellApp::requestExit() {
  // A modal box or an open menu runs its own event loop; end it first and come
  // back once it has unwound, so the exit runs from the main loop.
  QWidget* blocking = QApplication::activePopupWidget();
  if (!blocking)
    blocking = QApplication::activeModalWidget();
  if (blocking) {
    if (auto* dialog = qobject_cast<QDialog*>(blocking))
      dialog->reject();
    else
      blocking->close();
    QMetaObject::invokeMethod(this, &KorvellApp::requestExit, Qt::QueuedConnection);
    return;
  }
  if (mainWindow_)
    mainWindow_->close();
}
