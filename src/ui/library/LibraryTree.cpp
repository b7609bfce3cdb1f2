#include "library/LibraryTree.h"

#include "library/LibraryModel.h"

#include "undo/Edit.h"
#include "platform/MessageBox.h"
#include "library/NameOrder.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <string>

// Label edits pass through the tree, which may refuse the name.
class LabelDelegate : public QStyledItemDelegate {
public:
  explicit LabelDelegate(LibraryTree* tree) : QStyledItemDelegate(tree), tree_(tree) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    tree_->labelEditor_ = editor;
    return editor;
  }

  // A name cut at the panel's width shows whole in its tooltip; one that fits needs none.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() != QEvent::ToolTip)
      return QStyledItemDelegate::helpEvent(event, view, option, index);
    if (sizeHint(option, index).width() > option.rect.width())
      QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view,
                         option.rect);
    else
      QToolTip::hideText();
    return true;
  }

  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    const auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line)
      return;
    if (index.data(Qt::EditRole).toString() != line->text())
      tree_->commitLabel(index, line->text());
  }

private:
  LibraryTree* tree_;
};

LibraryTree::LibraryTree(DocumentKind kind, const QIcon& icon, QUndoStack* history,
                         QWidget* parent)
    : QTreeView(parent), kind_(kind), model_(new LibraryModel(icon, this)),
      nothingFound_(new QLabel(QStringLiteral("Ничего не найдено"), viewport())) {
  history_ = history;
  nothingFound_->setEnabled(false); // drawn grey, as a disabled text is
  nothingFound_->setMargin(4);
  nothingFound_->adjustSize();
  nothingFound_->hide();
  setModel(model_);
  header()->hide();
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Qt's own SelectedClicked also edits on the click that brings the focus
  // back to a tree whose row is still selected; the slow click is ours.
  setEditTriggers(QAbstractItemView::EditKeyPressed);
  slowClick_.setSingleShot(true);
  connect(&slowClick_, &QTimer::timeout, this, &LibraryTree::startSlowClickRename);
  setItemDelegate(new LabelDelegate(this));
  setFrameShape(QFrame::StyledPanel);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &LibraryTree::selectionMoved);
  connect(this, &QTreeView::doubleClicked, this, [this] { openSelected(); });
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(model_, signal, this, &LibraryTree::updateNothingFound);
  connect(model_, &QAbstractItemModel::layoutChanged, this, &LibraryTree::updateNothingFound);
  connect(model_, &QAbstractItemModel::modelReset, this, &LibraryTree::updateNothingFound);
}

LibraryTree::~LibraryTree() { bindStorage(nullptr); }

bool LibraryTree::readSelection(DocumentKind& kind, std::string& id) const {
  const QModelIndexList selected = selectionModel()->selectedRows();
  if (selected.isEmpty())
    return false;
  id = indexId(selected.first());
  if (id.empty())
    return false;
  kind = kind_;
  return true;
}

void LibraryTree::openSelected() {
  DocumentKind kind = KindNone;
  std::string id;
  if (readSelection(kind, id))
    emit openRequested(kind, QString::fromStdString(id));
}

bool LibraryTree::commitLabel(const QModelIndex& index, const QString& text) {
  const std::optional<std::string> name = documentNameFromQt(text);
  if (!name) {
    MessageBox::warning(window(), QStringLiteral("Внимание!"), nameRefusal(text));
    return false;
  }
  if (storage_)
    if (const DocRef document = storage_->lookup(indexId(index))) {
      const std::string oldName = document->name();
      // Through the library, which tells this tree, so the row moves to its place.
      storage_->rename(document->id(), *name);
      Edit::noteRename(history_, *storage_, document->id(), oldName, document->name());
    }
  return true;
}

void LibraryTree::endLabelEdit() {
  if (QWidget* editor = labelEditor_; editor && state() == EditingState) {
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

void LibraryTree::focusInEvent(QFocusEvent* event) {
  QTreeView::focusInEvent(event);
  emit focusGained();
}

void LibraryTree::focusOutEvent(QFocusEvent* event) {
  QTreeView::focusOutEvent(event);
  slowClick_.stop();
  clicked_ = QPersistentModelIndex();
  // An opening menu takes no focus of its own, and the menu bar takes it only
  // for the keyboard's sake: the selection stays for their commands.
  if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::MenuBarFocusReason)
    emit focusLost();
}

void LibraryTree::mousePressEvent(QMouseEvent* event) {
  slowClick_.stop();
  const QModelIndex index = indexAt(event->position().toPoint());
  const bool plain = event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier;
  // The focus comes before the press, so a click that brought it finds clicked_ already cleared.
  const bool second =
      plain && index.isValid() && index == clicked_ && selectionModel()->isSelected(index) &&
      event->timestamp() - clickedAt_ >= quint64(QApplication::doubleClickInterval());
  QTreeView::mousePressEvent(event);
  clicked_ = plain ? QPersistentModelIndex(index) : QPersistentModelIndex();
  clickedAt_ = event->timestamp();
  if (second) {
    slowClick_.setInterval(QApplication::doubleClickInterval());
    slowClick_.start();
  }
}

void LibraryTree::mouseDoubleClickEvent(QMouseEvent* event) {
  // The press before it was the start of a double-click, not a slow click.
  slowClick_.stop();
  clicked_ = QPersistentModelIndex();
  QTreeView::mouseDoubleClickEvent(event);
}

void LibraryTree::startSlowClickRename() {
  if (hasFocus() && clicked_.isValid() && clicked_ == currentIndex() &&
      selectionModel()->isSelected(clicked_) && state() != EditingState)
    edit(clicked_);
}

void LibraryTree::keyPressEvent(QKeyEvent* event) {
  slowClick_.stop();
  // Enter opens the selected document, as a double-click does, for the keyboard's sake.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      state() != EditingState && selectionModel()->hasSelection()) {
    openSelected();
    return;
  }
  QTreeView::keyPressEvent(event);
}
