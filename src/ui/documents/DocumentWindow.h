#pragma once

#include "DocRef.h"
#include "platform/DocumentKind.h"
#include "DocumentObserver.h"
#include "undo/Edit.h"
#include "undo/EditSteps.h"

#include <QMdiSubWindow>

#include <functional>
#include <optional>
#include <string>

class DocumentGrid;
class GraphView;
class QSplitter;
class Storage;
struct WindowServices;

// The child window of one document: the grid view above, the grading graph
// below. It binds both to its document, which they observe themselves; it
// observes the name alone, for its caption, records each edit of its view as
// one step of the history, and is the document's open frame.
//
// A kind supplies its view (createView), the view's initial height, and what
// it shows in the graph (bindGraph). Frames are made by create(), which
// builds the panes once the kind is fully constructed.
//
// The window is never made smaller than its panes' least sizes, so the graph
// stays readable. Until the user drags the split bar, the grid pane is as high
// as all its rows when the window has room for them beside a graph of its
// initial height, never lower than the kind's initial height; a split the
// user drags stays, and the next window of the kind starts from it.
class DocumentWindow : public QMdiSubWindow,
                       public DocumentObserver,
                       public OpenFrame,
                       public RestoredStateFollower {
  Q_OBJECT

public:
  // A frame of the kind with its panes, not yet attached to a document.
  // services: what the window and its view work with; they outlive the window.
  static DocumentWindow* create(DocumentKind kind, const WindowServices& services);
  ~DocumentWindow() override;

  DocumentKind kind() const { return kind_; }
  const WindowServices& services() const { return *services_; }
  // Binds the document of id, or one the storage creates when id is empty.
  virtual bool attachDocument(Storage& storage, const std::string& id);

  const DocRef& shownDocument() const { return shownDocument_; }
  // The caption as the user reads it: the document's name.
  QString caption() const;
  DocumentGrid* gridView() const { return gridView_; }
  GraphView* graphPane() const { return graphPane_; }
  QSplitter* splitter() const { return splitter_; }
  // Runs edit as one step of the services' history, named what and the
  // document's name: Edit::setField on editTarget(), for a caller that has
  // the window at hand (a test, a bench). The step outlives the window.
  void recordEdit(const QString& what, const std::function<void()>& edit);
  // What an edit of the shown document changes, for the functions of Edit.h.
  Edit::Target editTarget() const;

  // The commands of the graph, reached through the command table.
  bool hasGraph() const { return graphPane_ != nullptr; }
  // Asks for a file, a format and a size and writes the graph there.
  void saveGraph();
  // Asks for a printer and prints the graph on one page.
  void printGraph();
  // Switches the graph between its semi-log and its 0.45-power view; the
  // choice is the next window's of the kind too.
  void togglePowerScale();
  bool powerScaleShown() const;

  void nameChanged(const std::string& id) override;
  // The view and the graph take the document's changes themselves.
  void changed(const std::string&, std::uint32_t, std::int32_t) override {}
  // The storage removes the document: the window goes at once.
  void destroyFrame() override;
  // A step of the history set the document back or forth: the view follows.
  void stateRestored() override;

protected:
  DocumentWindow(DocumentKind kind, int viewHeight);
  virtual DocumentGrid* createView() = 0;
  virtual void bindGraph() = 0;
  // Builds the splitter, the graph and the view; once, right after construction.
  void createPanes();

  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Stops observing the document and gives up being its open frame.
  void detach();
  // Gives the grid pane the height the class comment promises, unless the user dragged the split.
  void fitSplit();
  void fitSplitLater();
  void splitDragged();

  DocumentKind kind_;
  const WindowServices* services_;
  int viewHeight_;
  std::optional<int> rememberedSplit_;
  bool splitDragged_ = false;
  bool fitPending_ = false;

  QSplitter* splitter_ = nullptr;
  DocumentGrid* gridView_ = nullptr;
  GraphView* graphPane_ = nullptr;
  Storage* storage_ = nullptr; // the library of the document shown
  DocRef shownDocument_;
  bool attached_ = false;
};
