#include "shell/Application.h"

#include "shell/AboutDialog.h"
#include "batch/BatchDialog.h"
#include "documents/CChildFrame.h"
#include "shell/CMainFrame.h"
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
#include "library/StorageTreeView.h"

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

Application* theApplication = nullptr;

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

Application::Application(const QString& programFolder)
    : history_(new QUndoStack(this)), folderGiven_(programFolder) {
  theApplication = this;
  QCoreApplication::setOrganizationName(QString::fromLatin1(OrganisationName));
  QCoreApplication::setApplicationName(QString::fromLatin1(ApplicationName));
}

Application::~Application() {
  // A run that never reached the normal exit still releases in its order.
  if (mainFrame_)
    mainFrame_->destroyChildFrames();
  closeLibraries();
  mainFrame_.reset();
  if (theApplication == this)
    theApplication = nullptr;
}

Application* Application::instance() { return theApplication; }

std::string Application::executableFolder() {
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

bool Application::installTranslations(QCoreApplication& qtApplication) {
  auto* translator = new QTranslator(&qtApplication);
  if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

void Application::start() {
  mainFrame_ = std::make_unique<CMainFrame>(*this);
  FolderPanel* panel = mainFrame_->folderPanel();
  connect(panel, &FolderPanel::selectionChanged, this,
          [this](DocumentKind kind, const QString& id) { setSelection(kind, id.toStdString()); });
  connect(panel, &FolderPanel::openRequested, this,
          [this](DocumentKind kind, const QString& id) { openDocument(kind, id.toStdString()); });
  connect(mainFrame_.get(), &CMainFrame::closing, this, &Application::closeLibraries);
  mainFrame_->show();
  QMetaObject::invokeMethod(this, &Application::loadLibraries, Qt::QueuedConnection);
}

void Application::loadLibraries() {
  if (!mainFrame_ || libraries_.exists())
    return;
  std::string folder =
      folderGiven_.isEmpty() ? executableFolder() : QFile::encodeName(folderGiven_).toStdString();
  // Without a folder there is nothing to read; the commands then do nothing.
  if (folder.empty()) {
    MessageBox::error(mainFrame_.get(), Failure,
                      QStringLiteral("Не удалось определить папку программы: библиотеки не "
                                     "загружены, изменения не будут сохранены."));
    return;
  }
  if (folder.back() != '/')
    folder += '/';
  programFolder_ = QFile::decodeName(folder.c_str());
  QStringList errors;
  {
    // Large libraries take a moment to read, and the window is already up.
    WaitCursor wait(mainFrame_->interaction());
    errors = problemTexts(mainFrame_->folderPanel()->loadLibraries(folder, libraries_));
  }
  if (!errors.isEmpty())
    MessageBox::error(mainFrame_.get(), Failure, errors.join(QStringLiteral("\n\n")));
  const QStringList losses = lossTexts(libraries_.dataLosses());
  if (!losses.isEmpty())
    MessageBox::warning(mainFrame_.get(), Attention, losses.join(QStringLiteral("\n\n")));
  mainFrame_->updateCommands();
  emit librariesLoaded();
}

bool Application::saveLibraries() {
  if (!libraries_.exists())
    return true;
  for (;;) {
    QStringList errors;
    {
      QtInteraction interaction(mainFrame_.get());
      WaitCursor wait(interaction);
      errors = problemTexts(libraries_.save());
    }
    if (errors.isEmpty())
      return true;
    // The edits are still in memory: the user may free room or fix the folder and try again.
    const auto answer = MessageBox::show(
        mainFrame_.get(), QMessageBox::Critical, Failure,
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

Storage* Application::storage(DocumentKind kind) const {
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

void Application::closeLibraries() {
  if (!libraries_.exists())
    return;
  setSelection(KindNone, std::string());
  // The steps name the storages that go now.
  history_->clear();
  if (mainFrame_)
    mainFrame_->folderPanel()->unbindTrees();
  libraries_.close();
  emit librariesClosed();
}

void Application::requestExit() {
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
    QMetaObject::invokeMethod(this, &Application::requestExit, Qt::QueuedConnection);
    return;
  }
  if (mainFrame_)
    mainFrame_->close();
}

void Application::setSelection(DocumentKind kind, const std::string& id) {
  if (kind == selectedKind_ && id == selectedId_)
    return;
  selectedKind_ = kind;
  selectedId_ = kind == KindNone ? std::string() : id;
  if (mainFrame_)
    mainFrame_->updateCommands();
  emit selectionChanged();
}

void Application::openDocument(DocumentKind kind, const std::string& id) {
  Storage* storage = this->storage(kind);
  if (!storage || !mainFrame_)
    return;
  const DocRef document = id.empty() ? DocRef() : storage->lookup(id);
  if (document && document->openFrame()) {
    mainFrame_->activateChildFrame(dynamic_cast<CChildFrame*>(document->openFrame()));
    return;
  }
  if (!id.empty() && !document)
    return;
  CChildFrame* frame = CChildFrame::create(kind);
  try {
    frame->attachDocument(*storage, id);
  } catch (const std::exception& error) {
    delete frame;
    MessageBox::error(mainFrame_.get(), Failure, errorText(error));
    return;
  }
  mainFrame_->addChildFrame(frame);
}

void Application::openSelected() {
  if (hasSelection())
    openDocument(selectedKind_, selectedId_);
}

Application::DocumentTarget Application::documentTarget() const {
  if (hasSelection())
    return {selectedKind_, selectedId_};
  const CChildFrame* frame = mainFrame_ ? mainFrame_->activeChildFrame() : nullptr;
  if (!frame || mainFrame_->folderPanelWorkedIn() || !frame->shownDocument())
    return {};
  return {frame->kind(), frame->shownDocument()->id()};
}

void Application::renameDocument() {
  const DocumentTarget target = documentTarget();
  Storage* storage = this->storage(target.kind);
  const DocRef document = storage ? storage->lookup(target.id) : DocRef();
  if (!document)
    return;
  RenameDialog dialog(*storage, document, mainFrame_.get());
  Modal::run(dialog);
}

void Application::deleteDocument() {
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
    MessageBox::error(mainFrame_.get(), Attention,
                      QStringLiteral("Нельзя удалить %1 <%2>: рецепты не загружены, поэтому "
                                     "неизвестно, используется ли он.")
                          .arg(word, name));
    return;
  }
  if (document->useCount() != 0) {
    MessageBox::error(mainFrame_.get(), Attention,
                      QStringLiteral("Нельзя удалить, %1 <%2>, он используется!").arg(word, name));
    return;
  }
  const auto answer = MessageBox::question(
      mainFrame_.get(), Attention,
      QStringLiteral("Вы действительно хотите удалить %1 <%2> ?").arg(word, name),
      QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
  if (answer != QMessageBox::Yes)
    return;
  history_->push(new DeleteStep(*storage, document));
}

void Application::showAbout() {
  AboutDialog dialog(mainFrame_.get());
  Modal::run(dialog);
}

void Application::importMaterials() {
  if (MaterialStorage* materials = libraries_.materials())
    DocumentExchange::importMaterials(mainFrame_.get(), *materials);
}

bool Application::canImportMaterials() const { return mainFrame_ && libraries_.materials(); }

void Application::exportLibrary() {
  if (!canExportLibrary())
    return;
  const StorageTreeView* tree = mainFrame_->folderPanel()->currentTree();
  DocumentExchange::exportCsv(mainFrame_.get(), *tree->storage(), tree->kind());
}

bool Application::canExportLibrary() const {
  const StorageTreeView* tree = mainFrame_ ? mainFrame_->folderPanel()->currentTree() : nullptr;
  return tree && tree->storage() && storage(tree->kind()) == tree->storage();
}

void Application::exportDocument() {
  const auto [kind, id] = documentTarget();
  Storage* storage = this->storage(kind);
  if (!storage || !mainFrame_ || !storage->lookup(id))
    return;
  const std::vector<std::string> ids = {id};
  DocumentExchange::exportCsv(mainFrame_.get(), *storage, kind, &ids);
}

namespace {

std::vector<ReceiptRef> allReceipts() {
  std::vector<ReceiptRef> receipts;
  if (ReceiptStorage* storage = ReceiptStorage::instance())
    for (const auto& [id, ref] : storage->entries())
      receipts.emplace_back(ref);
  return receipts;
}

} // namespace

bool Application::canWhatIf() const {
  if (!libraries_.receiptsLoaded() || !mainFrame_)
    return false;
  if (selectedKind_ == KindMaterial)
    return hasSelection();
  const CChildFrame* frame = mainFrame_->activeChildFrame();
  return frame && frame->kind() == KindMaterial;
}

void Application::whatIf() {
  if (!canWhatIf())
    return;
  MaterialRef material;
  if (selectedKind_ == KindMaterial)
    material = libraries_.materials()->lookupTyped(selectedId_);
  else
    material = MaterialRef(mainFrame_->activeChildFrame()->shownDocument());
  if (!material)
    return;
  BatchDialog dialog(material, allReceipts(), mainFrame_.get());
  Modal::run(dialog);
}

void Application::reoptimizeReceipts() {
  if (!hasReceipts())
    return;
  std::vector<ReceiptRef> receipts;
  if (selectedKind_ == KindReceipt && hasSelection()) {
    if (ReceiptRef chosen = libraries_.receipts()->lookupTyped(selectedId_))
      receipts.push_back(chosen);
  }
  if (receipts.empty())
    receipts = allReceipts();
  BatchDialog dialog(std::move(receipts), mainFrame_.get());
  Modal::run(dialog);
}

bool Application::canCompareReceipts() const {
  return hasReceipts() && libraries_.receipts()->count() >= ReceiptChooser::FewestChosen;
}

void Application::compareReceipts() {
  if (!canCompareReceipts())
    return;
  ReceiptRef selected;
  if (selectedKind_ == KindReceipt && hasSelection())
    selected = libraries_.receipts()->lookupTyped(selectedId_);
  ReceiptChooser chooser(allReceipts(), selected, mainFrame_.get());
  if (Modal::run(chooser) != QDialog::Accepted)
    return;
  CompareDialog dialog(chooser.chosen(), mainFrame_.get());
  Modal::run(dialog);
}

void showDone(const QString& text) {
  const Application* application = Application::instance();
  if (CMainFrame* frame = application ? application->mainFrame() : nullptr)
    frame->showDone(text);
}
