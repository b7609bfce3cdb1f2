#include "library/FolderPanel.h"

#include "platform/DrawnIcons.h"
#include "Storages.h"
#include "library/LibraryTree.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QProxyStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The tabs' padding of the style, cut to what keeps a tab's text clear of its
// neighbours, so the three tabs fit a panel that is still narrow.
class TightTabStyle : public QProxyStyle {
public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    const int value = QProxyStyle::pixelMetric(metric, option, widget);
    return metric == PM_TabBarTabHSpace ? std::min(value, 8) : value;
  }
};

// The field above a tree that narrows it to the names holding its text:
// Escape empties it, Down and Enter go on into the tree.
class FilterField : public QLineEdit {
public:
  FilterField(LibraryTree* tree, QWidget* parent) : QLineEdit(parent), tree_(tree) {
    setPlaceholderText(QStringLiteral("Найти по имени (Ctrl+F)"));
    setClearButtonEnabled(true);
    connect(this, &QLineEdit::textChanged, tree, &LibraryTree::setFilter);
  }

protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape && !text().isEmpty()) {
      clear();
      return;
    }
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
      tree_->setFocus(Qt::TabFocusReason);
      tree_->selectFirstShown();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }

private:
  LibraryTree* tree_;
};

} // namespace

FolderPanel::FolderPanel(QUndoStack* history, QWidget* parent) : QDockWidget(QStringLiteral("Панель папок"), parent) {
  // The name keys the panel's place in the saved window layout.
  setObjectName(QStringLiteral("FolderPanel"));
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
              QDockWidget::DockWidgetFloatable);

  tabs_ = new QTabWidget(this);
  tabs_->setDocumentMode(true);
  QFont tabFont = QApplication::font("QStatusBar");
  tabFont.setWeight(QFont::ExtraLight);
  tabs_->tabBar()->setFont(tabFont);
  auto* tabStyle = new TightTabStyle;
  tabStyle->setParent(tabs_);
  tabs_->tabBar()->setStyle(tabStyle);
  tabs_->setIconSize(QSize(16, 16));
  // A panel the user makes narrower than its tabs shortens their texts first;
  // the tooltips keep them whole.
  tabs_->setElideMode(Qt::ElideRight);

  receipts_ = new LibraryTree(KindReceipt, drawnIcon(DrawnIcon::Receipt), history, tabs_);
  materials_ = new LibraryTree(KindMaterial, drawnIcon(DrawnIcon::Material), history, tabs_);
  norms_ = new LibraryTree(KindNorm, drawnIcon(DrawnIcon::Norm), history, tabs_);
  tabs_->addTab(pageWithFilter(receipts_), drawnIcon(DrawnIcon::Receipt),
                QStringLiteral("Рецепты"));
  tabs_->addTab(pageWithFilter(materials_), drawnIcon(DrawnIcon::Material),
                QStringLiteral("Материалы"));
  tabs_->addTab(pageWithFilter(norms_), drawnIcon(DrawnIcon::Norm), QStringLiteral("ГОСТ"));
  for (int i = 0; i < tabs_->count(); ++i)
    tabs_->setTabToolTip(i, tabs_->tabText(i));
  setWidget(tabs_);

  for (LibraryTree* t : {receipts_, materials_, norms_})
    watch(t);
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    QWidget* page = tabs_->widget(index);
    if (auto* t = page ? page->findChild<LibraryTree*>() : nullptr)
      showTree(t);
  });
  connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
    if (!visible)
      clearSelection();
  });
  // The tree keeps its selection while the menu bar has the keyboard (Alt+Ф);
  // it ends when the focus goes on from the menu bar anywhere but the tree.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if (qobject_cast<QMenuBar*>(old) && now != currentTree_)
      clearSelection();
  });
  showTree(receipts_);
}

FolderPanel::~FolderPanel() {
  // The trees go after this body: a focus moving among them must not reach a half-gone panel.
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
  unbindTrees();
}

QWidget* FolderPanel::pageWithFilter(LibraryTree* t) {
  auto* page = new QWidget(tabs_);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* field = new FilterField(t, page);
  field->setObjectName(QStringLiteral("filter"));
  layout->addWidget(field);
  layout->addWidget(t);
  return page;
}

QLineEdit* FolderPanel::filter(DocumentKind kind) const {
  LibraryTree* t = tree(kind);
  return t ? t->parentWidget()->findChild<QLineEdit*>(QStringLiteral("filter")) : nullptr;
}

void FolderPanel::focusFilter() {
  if (QLineEdit* field = currentTree_ ? filter(currentTree_->kind()) : nullptr) {
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
  }
}

void FolderPanel::watch(LibraryTree* t) {
  connect(t, &LibraryTree::selectionMoved, this, [this, t] {
    if (t == currentTree_)
      refreshSelection();
  });
  connect(t, &LibraryTree::focusGained, this, [this] {
    if (currentTree_)
      refreshSelection();
  });
  connect(t, &LibraryTree::focusLost, this, &FolderPanel::clearSelection);
  connect(t, &LibraryTree::openRequested, this, &FolderPanel::openRequested);
  t->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(t, &QWidget::customContextMenuRequested, this, [this, t](const QPoint& at) {
    emit contextMenuRequested(t->kind(), t->viewport()->mapToGlobal(at));
  });
}

void FolderPanel::bindLibraries(const Libraries& libraries, PreparedRows rows) {
  // A storage that could not be read is not the tree's to show or edit.
  materials_->bindStorage(libraries.materials(), std::move(rows.materials));
  norms_->bindStorage(libraries.norms(), std::move(rows.norms));
  receipts_->bindStorage(libraries.receipts(), std::move(rows.receipts));
}

void FolderPanel::unbindTrees() {
  for (LibraryTree* t : {receipts_, materials_, norms_})
    t->bindStorage(nullptr);
}

void FolderPanel::setReadOnly(bool on) {
  for (LibraryTree* t : {receipts_, materials_, norms_})
    t->setReadOnly(on);
}

int FolderPanel::widthForWholeTabs() const {
  // Docked, the panel and its tab widget draw no frame of their own around the tab bar.
  return tabs_->tabBar()->sizeHint().width();
}

LibraryTree* FolderPanel::tree(DocumentKind kind) const {
  switch (kind) {
  case KindReceipt:
    return receipts_;
  case KindMaterial:
    return materials_;
  case KindNorm:
    return norms_;
  case KindNone:
    break;
  }
  return nullptr;
}

void FolderPanel::showTree(LibraryTree* t) {
  if (tabs_->currentWidget() != t->parentWidget())
    tabs_->setCurrentWidget(t->parentWidget()); // comes back here through currentChanged
  currentTree_ = t;
  t->setFocus(Qt::TabFocusReason);
  refreshSelection();
}

void FolderPanel::focusInEvent(QFocusEvent* event) {
  QDockWidget::focusInEvent(event);
  if (currentTree_)
    currentTree_->setFocus();
}

void FolderPanel::refreshSelection() {
  DocumentKind kind = KindNone;
  std::string id;
  // Only a tree with the focus selects anything.
  if (currentTree_ && currentTree_->hasFocus() && currentTree_->readSelection(kind, id))
    emit selectionChanged(kind, QString::fromStdString(id));
  else
    clearSelection();
}

void FolderPanel::clearSelection() { emit selectionChanged(KindNone, QString()); }
