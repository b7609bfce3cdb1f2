#include "shell/KorvellApp.h"

#include "shell/AboutDialog.h"
#include "batch/BatchDialog.h"
#include "documents/DocumentWindow.h"
#include "shell/MainWindow.h"
#include "batch/CompareDialog.h"
#include "undo/EditSteps.h"
#include "exchange/DocumentExchange.h"
#include "library/FolderPanel.h"
#include "library/LibraryMessages.h"
#include "platform/MessageBox.h"
#include "platform/ModalSeam.h"
#include "platform/QtInteraction.h"
#include "platform/QtText.h"
#include "library/RenameDialog.h"
#include "Storages.h"
#include "library/LibraryTree.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QMenu>
#include <QTranslator>
#include <QUndoStack>

#include <climits>
#include <unistd.h>

namespace {

const QString Attention = QStringLiteral("Внимание!");
const QString Failure = QStringLiteral("Ошибка!");

QString kindWord(DocumentKind kind) {
  switch (kind) {
  case KindReceipt:
    return QStringLiteral("рецепт");
  case KindMaterial:
    return QStringLiteral("материал");
  case KindNorm:
    return QStringLiteral("ГОСТ");
  case KindNone:
    break;
  }
  return {};
}

} // namespace

KorvellApp::KorvellApp(const QString& programFolder)
    : history_(new QUndoStack(this)), folderGiven_(programFolder) {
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
  connect(mainWindow_.get(), &MainWindow::closing, this, &KorvellApp::closeLibraries);
  mainWindow_->show();
  QMetaObject::invokeMethod(this, &KorvellApp::loadLibraries, Qt::QueuedConnection);
}

void KorvellApp::loadLibraries() {
  if (!mainWindow_ || libraries_.exists())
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
  QStringList errors;
  {
    // Large libraries take a moment to read, and the window is already up.
    WaitCursor wait(mainWindow_->interaction());
    errors = problemTexts(mainWindow_->folderPanel()->loadLibraries(folder, libraries_));
  }
  if (!errors.isEmpty())
    MessageBox::error(mainWindow_.get(), Failure, errors.join(QStringLiteral("\n\n")));
  const QStringList losses = lossTexts(libraries_.dataLosses());
  if (!losses.isEmpty())
    MessageBox::warning(mainWindow_.get(), Attention, losses.join(QStringLiteral("\n\n")));
  mainWindow_->updateCommands();
  emit librariesLoaded();
}

bool KorvellApp::saveLibraries() {
  if (!libraries_.exists())
    return true;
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
  if (!libraries_.exists())
    return;
  setSelection(KindNone, std::string());
  // The steps name the storages that go now.
  history_->clear();
  if (mainWindow_)
    mainWindow_->folderPanel()->unbindTrees();
  libraries_.close();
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

void KorvellApp::setSelection(DocumentKind kind, const std::string& id) {
  if (kind == selectedKind_ && id == selectedId_)
    return;
  selectedKind_ = kind;
  selectedId_ = kind == KindNone ? std::string() : id;
  if (mainWindow_)
    mainWindow_->updateCommands();
  emit selectionChanged();
}

void KorvellApp::openDocument(DocumentKind kind, const std::string& id) {
  Storage* storage = this->storage(kind);
  if (!storage || !mainWindow_)
    return;
  const DocRef document = id.empty() ? DocRef() : storage->lookup(id);
  if (document && document->openFrame()) {
    mainWindow_->activateDocumentWindow(dynamic_cast<DocumentWindow*>(document->openFrame()));
    return;
  }
  if (!id.empty() && !document)
    return;
  DocumentWindow* frame = DocumentWindow::create(kind, services_);
  try {
    frame->attachDocument(*storage, id);
  } catch (const std::exception& error) {
    delete frame;
    MessageBox::error(mainWindow_.get(), Failure, errorText(error));
    return;
  }
  mainWindow_->addDocumentWindow(frame);
}

void KorvellApp::openSelected() {
  if (hasSelection())
    openDocument(selectedKind_, selectedId_);
}

KorvellApp::DocumentTarget KorvellApp::documentTarget() const {
  if (hasSelection())
    return {selectedKind_, selectedId_};
  const DocumentWindow* frame = mainWindow_ ? mainWindow_->activeDocumentWindow() : nullptr;
  if (!frame || mainWindow_->folderPanelWorkedIn() || !frame->shownDocument())
    return {};
  return {frame->kind(), frame->shownDocument()->id()};
}

void KorvellApp::renameDocument() {
  const DocumentTarget target = documentTarget();
  Storage* storage = this->storage(target.kind);
  const DocRef document = storage ? storage->lookup(target.id) : DocRef();
  if (!document)
    return;
  RenameDialog dialog(*storage, document, history_, mainWindow_.get());
  Modal::run(dialog);
}

void KorvellApp::deleteDocument() {
  const DocumentTarget target = documentTarget();
  const DocumentKind kind = target.kind;
  Storage* storage = this->storage(kind);
  const DocRef document = storage ? storage->lookup(target.id) : DocRef();
  if (!document)
    return;
  const QString word = kindWord(kind);
  const QString name = labelText(document->name());
  // Uses are counted as receipts are read: without them a material in use
  // would look free, and its receipts would lose it at the next start.
  if (kind != KindReceipt && !libraries_.receiptsLoaded()) {
    MessageBox::error(mainWindow_.get(), Attention,
                      QStringLiteral("Нельзя удалить %1 <%2>: рецепты не загружены, поэтому "
                                     "неизвестно, используется ли он.")
                          .arg(word, name));
    return;
  }
  if (document->useCount() != 0) {
    MessageBox::error(mainWindow_.get(), Attention,
                      QStringLiteral("Нельзя удалить, %1 <%2>, он используется!").arg(word, name));
    return;
  }
  const auto answer = MessageBox::question(
      mainWindow_.get(), Attention,
      QStringLiteral("Вы действительно хотите удалить %1 <%2> ?").arg(word, name),
      QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
  if (answer != QMessageBox::Yes)
    return;
  history_->push(new DeleteStep(*storage, document));
}

void KorvellApp::showAbout() {
  AboutDialog dialog(mainWindow_.get());
  Modal::run(dialog);
}

void KorvellApp::importMaterials() {
  if (MaterialStorage* materials = libraries_.materials())
    DocumentExchange::importMaterials(mainWindow_.get(), *materials, services_);
}

bool KorvellApp::canImportMaterials() const { return mainWindow_ && libraries_.materials(); }

void KorvellApp::exportLibrary() {
  if (!canExportLibrary())
    return;
  const LibraryTree* tree = mainWindow_->folderPanel()->currentTree();
  DocumentExchange::exportCsv(mainWindow_.get(), *tree->storage(), tree->kind(), services_);
}

bool KorvellApp::canExportLibrary() const {
  const LibraryTree* tree = mainWindow_ ? mainWindow_->folderPanel()->currentTree() : nullptr;
  return tree && tree->storage() && storage(tree->kind()) == tree->storage();
}

void KorvellApp::exportDocument() {
  const auto [kind, id] = documentTarget();
  Storage* storage = this->storage(kind);
  if (!storage || !mainWindow_ || !storage->lookup(id))
    return;
  const std::vector<std::string> ids = {id};
  DocumentExchange::exportCsv(mainWindow_.get(), *storage, kind, services_, &ids);
}

namespace {

std::vector<ReceiptRef> allReceipts(const Libraries& libraries) {
  std::vector<ReceiptRef> receipts;
  if (const ReceiptStorage* storage = libraries.receipts())
    for (const auto& [id, ref] : storage->entries())
      receipts.emplace_back(ref);
  return receipts;
}

} // namespace

bool KorvellApp::canWhatIf() const {
  if (!libraries_.receiptsLoaded() || !mainWindow_)
    return false;
  if (selectedKind_ == KindMaterial)
    return hasSelection();
  const DocumentWindow* frame = mainWindow_->activeDocumentWindow();
  return frame && frame->kind() == KindMaterial;
}

void KorvellApp::whatIf() {
  if (!canWhatIf())
    return;
  MaterialRef material;
  if (selectedKind_ == KindMaterial)
    material = libraries_.materials()->lookupTyped(selectedId_);
  else
    material = MaterialRef(mainWindow_->activeDocumentWindow()->shownDocument());
  if (!material)
    return;
  BatchDialog dialog(material, allReceipts(libraries_), services_, mainWindow_.get());
  Modal::run(dialog);
}

void KorvellApp::reoptimizeReceipts() {
  if (!hasReceipts())
    return;
  std::vector<ReceiptRef> receipts;
  if (selectedKind_ == KindReceipt && hasSelection()) {
    if (ReceiptRef chosen = libraries_.receipts()->lookupTyped(selectedId_))
      receipts.push_back(chosen);
  }
  if (receipts.empty())
    receipts = allReceipts(libraries_);
  BatchDialog dialog(std::move(receipts), services_, mainWindow_.get());
  Modal::run(dialog);
}

bool KorvellApp::canCompareReceipts() const {
  return hasReceipts() && libraries_.receipts()->count() >= ReceiptChooser::FewestChosen;
}

void KorvellApp::compareReceipts() {
  if (!canCompareReceipts())
    return;
  ReceiptRef selected;
  if (selectedKind_ == KindReceipt && hasSelection())
    selected = libraries_.receipts()->lookupTyped(selectedId_);
  ReceiptChooser chooser(allReceipts(libraries_), selected, mainWindow_.get());
  if (Modal::run(chooser) != QDialog::Accepted)
    return;
  CompareDialog dialog(chooser.chosen(), mainWindow_.get());
  Modal::run(dialog);
}
