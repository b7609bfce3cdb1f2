#pragma once

#include "library/LibraryModel.h"
#include "platform/DocumentKind.h"
#include "Libraries.h"

#include <QDockWidget>
#include <QStringList>

#include <string>
#include <vector>

class QUndoStack;
class QLineEdit;
class QTabWidget;
class LibraryTree;

// The library browser docked in the main window: one tab and one tree per
// library. The tree that has the focus defines the program's selection, which
// the panel reports and clears as the focus comes and goes; a menu or the menu
// bar taking the keyboard from the tree keeps it until the focus lands elsewhere.
class FolderPanel : public QDockWidget {
  Q_OBJECT

public:
  // history: where a rename typed in a tree is recorded.
  explicit FolderPanel(QUndoStack* history, QWidget* parent = nullptr);
  ~FolderPanel() override;

  // The rows of each library's tree, sorted where the library was loaded.
  struct PreparedRows {
    LibraryModel::Rows materials, norms, receipts;
  };
  // Lists every library loaded in its tree and makes the tree its observer;
  // a library that could not be read lists nothing. Rows prepared for a
  // library are taken as they are.
  void bindLibraries(const Libraries& libraries, PreparedRows rows = {});
  // Every tree stops observing its storage; done before the storages go.
  void unbindTrees();
  // The trees take no typed names while the libraries may only be read.
  void setReadOnly(bool on);

  void showTree(LibraryTree* tree);
  LibraryTree* currentTree() const { return currentTree_; }
  LibraryTree* tree(DocumentKind kind) const;
  QTabWidget* tabs() const { return tabs_; }
  // The filter field above a kind's tree.
  QLineEdit* filter(DocumentKind kind) const;
  // The keyboard to the filter of the tree shown, its text selected to be typed over.
  void focusFilter();
  // The least width at which every tab shows its whole text.
  int widthForWholeTabs() const;

signals:
  void selectionChanged(DocumentKind kind, const QString& id);
  void openRequested(DocumentKind kind, const QString& id);
  // A tree's context menu is asked for at global, its selection already moved there.
  void contextMenuRequested(DocumentKind kind, const QPoint& global);

protected:
  void focusInEvent(QFocusEvent* event) override;

private:
  void refreshSelection();
  void clearSelection();
  void watch(LibraryTree* tree);
  QWidget* pageWithFilter(LibraryTree* tree);

  QTabWidget* tabs_;
  LibraryTree* receipts_;
  LibraryTree* materials_;
  LibraryTree* norms_;
  LibraryTree* currentTree_ = nullptr;
};
