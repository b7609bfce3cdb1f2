// The application's library actions: the selection, opening, renaming, deleting,
// import and export, the what-if, re-optimisation and comparison of receipts.
#include "shell/KorvellApp.h"

#include "database/DatabaseSync.h"

#include "shell/AboutDialog.h"
#include "batch/BatchDialog.h"
#include "documents/DocumentWindow.h"
#include "documents/SieveSeriesDialog.h"
#include "shell/MainWindow.h"
#include "batch/CompareDialog.h"
#include "undo/Edit.h"
#include "undo/EditSteps.h"
#include "exchange/DocumentExchange.h"
#include "exchange/StandardNormsActions.h"
#include "library/FolderPanel.h"
#include "library/LibraryMessages.h"
#include "platform/MessageBox.h"
#include "platform/ModalSeam.h"
#include "platform/QtText.h"
#include "library/RenameDialog.h"
#include "Storages.h"
#include "library/LibraryTree.h"

#include <QDialog>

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
  if (id.empty() && kind == KindNorm) {
    newNorm();
    return;
  }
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

void KorvellApp::newNorm() {
  SieveSeriesDialog dialog(defaultSieves(), mainWindow_.get());
  if (Modal::run(dialog) != QDialog::Accepted || !dialog.chosen())
    return;
  NormStorage& norms = *libraries_.norms();
  std::string id;
  try {
    id = norms.create(std::string());
  } catch (const std::exception& error) {
    MessageBox::error(mainWindow_.get(), Failure, errorText(error));
    return;
  }
  // On its series before anyone sees it: the window opens on those sieves.
  const NormRef norm = norms.lookupTyped(id);
  norm->setSieves(*dialog.chosen());
  Edit::noteArrival(history_, stepName("создание", norm->name()), norms, {id});
  openDocument(KindNorm, id);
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
  // On a server the receipts there decide, not only those loaded here.
  if (QString why; sync_ && !sync_->removeOnServer(DatabaseSync::libraryOf(kind), target.id, why)) {
    MessageBox::error(mainWindow_.get(), Attention,
                      QStringLiteral("Нельзя удалить %1 <%2>: %3").arg(word, name, why));
    return;
  }
  Edit::remove(history_, *storage, document);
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

void KorvellApp::addStandardNorms() {
  if (NormStorage* norms = libraries_.norms())
    StandardNormsActions::addStandardNorms(mainWindow_.get(), *norms, services_);
}

bool KorvellApp::canAddStandardNorms() const {
  return mainWindow_ && libraries_.norms() && StandardNormsActions::haveStandardNorms(services_);
}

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
