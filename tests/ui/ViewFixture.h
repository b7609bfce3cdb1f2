#pragma once

// What the view tests share: the program started on an empty folder, a
// document opened in its window, and a user's hands on the grid: typing
// into a cell, choosing from a drop-down list, double-clicking.

#include "ShellFixture.h"

#include "documents/DocumentWindow.h"
#include "documents/DocumentGrid.h"
#include "DocumentObserver.h"
#include "grid/Grid.h"
#include "GridFit.h"
#include "platform/QtText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace views {

// The in-place editor of the grid, when one is open.
inline QWidget* editorOf(Grid* grid) {
  QWidget* focused = QApplication::focusWidget();
  QAbstractItemView* view = grid->view();
  return focused && focused != view && view->isAncestorOf(focused) ? focused : nullptr;
}

inline Qt::Key keyOf(QChar c) {
  switch (c.unicode()) {
  case ' ':
    return Qt::Key_Space;
  default:
    return Qt::Key(c.toUpper().unicode());
  }
}

// Types text into the cell the way a user does: the first key opens the
// editor, Enter ends the edit. Answers whether an editor took the text.
[[nodiscard]] inline bool typeInto(Grid* grid, int row, int col, const QString& text) {
  // Keys go where the focus is; a dialog that just closed may have taken the activation.
  if (!grid->window()->isActiveWindow()) {
    grid->window()->activateWindow();
    if (!QTest::qWaitForWindowActive(grid->window()))
      return false;
  }
  grid->setFocus();
  grid->setFocusCell(row, col);
  bool edited = false;
  for (QChar c : text) {
    QWidget* editor = editorOf(grid);
    QTest::sendKeyEvent(QTest::Click, editor ? editor : grid->view(), keyOf(c), QString(c),
                        Qt::NoModifier);
    edited = edited || editorOf(grid) != nullptr;
  }
  if (QWidget* editor = editorOf(grid))
    QTest::keyClick(editor, Qt::Key_Return);
  return edited && !grid->isEditing();
}

// Opens the drop-down cell's list and chooses option from it.
[[nodiscard]] inline bool choose(Grid* grid, int row, int col, const QString& option) {
  grid->setFocus();
  grid->setFocusCell(row, col);
  if (!grid->editFocusCell())
    return false;
  auto* combo = qobject_cast<QComboBox*>(editorOf(grid));
  if (!combo || combo->findText(option) < 0)
    return false;
  combo->setCurrentIndex(combo->findText(option));
  QTest::keyClick(combo, Qt::Key_Return);
  return !grid->isEditing();
}

inline void doubleClick(Grid* grid, int row, int col) {
  QWidget* viewport = grid->view()->viewport();
  const QPoint at = viewport->mapFrom(grid, grid->cellRect(row, col).center());
  QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
}

// One click, never taken for half of a double-click.
inline void click(Grid* grid, int row, int col) {
  QWidget* viewport = grid->view()->viewport();
  QTest::mouseClick(viewport, Qt::LeftButton, {},
                    viewport->mapFrom(grid, grid->cellRect(row, col).center()));
}

inline QStringList rowTexts(const Grid* grid, int row, int firstCol, int lastCol) {
  QStringList texts;
  for (int c = firstCol; c <= lastCol; ++c)
    texts << grid->text(row, c);
  return texts;
}

// Every announcement of one document, in order.
class AnnouncementLog : public DocumentObserver {
public:
  explicit AnnouncementLog(Document& document) : document_(document) {
    document_.addObserver(*this);
  }
  ~AnnouncementLog() override { document_.removeObserver(*this); }
  AnnouncementLog(const AnnouncementLog&) = delete;
  AnnouncementLog& operator=(const AnnouncementLog&) = delete;

  void nameChanged(const std::string&) override {}
  void changed(const std::string&, std::uint32_t flags, std::int32_t index) override {
    calls.emplace_back(flags, index);
    if (onChange)
      onChange(flags, index);
  }

  std::vector<std::pair<std::uint32_t, std::int32_t>> calls;
  // Called with each announcement, as it arrives.
  std::function<void(std::uint32_t, std::int32_t)> onChange;

private:
  Document& document_;
};

// No cell takes text only to drop it: an edit of every editable data cell
// reaches the document, which announces it, and every other data cell opens
// no editor, keeps its text and, without a colour of its own, is drawn as a
// disabled field is.
inline void checkEveryCellIsReadOrReadOnly(Grid* grid, Document& document) {
  AnnouncementLog log(document);
  const QColor readOnly = grid->view()->palette().color(QPalette::Disabled, QPalette::Base);
  for (int r = grid->fixedRowCount(); r < grid->rowCount(); ++r) {
    for (int c = grid->fixedColumnCount(); c < grid->columnCount(); ++c) {
      const QByteArray where = QStringLiteral("cell %1 %2").arg(r).arg(c).toUtf8();
      const QString before = grid->text(r, c);
      log.calls.clear();
      if (grid->isEditable(r, c)) {
        QStringList others = grid->dropDownOptions(r, c);
        others.removeAll(before);
        const bool edited = others.isEmpty() ? typeInto(grid, r, c, QStringLiteral("7"))
                                             : choose(grid, r, c, others.front());
        QVERIFY2(edited, where.constData());
        QVERIFY2(!log.calls.empty(), where.constData());
        continue;
      }
      QVERIFY2(!typeInto(grid, r, c, QStringLiteral("7")), where.constData());
      QVERIFY2(grid->text(r, c) == before,
               (where + " now " + grid->text(r, c).toUtf8()).constData());
      if (grid->background(r, c).isValid())
        continue;
      // The cell is in view now; without a focus cell nothing is drawn over it.
      grid->view()->selectionModel()->clear();
      const QColor drawn(grid->grab().toImage().pixel(grid->cellRect(r, c).center()));
      QVERIFY2(drawn == readOnly, (where + " drawn " + drawn.name().toLatin1()).constData());
    }
  }
}

// A program on a fresh folder for every test function, with settings of its own.
struct ProgramUnderTest {
  QTemporaryDir settingsDir;
  std::unique_ptr<QTemporaryDir> folder;
  std::unique_ptr<KorvellApp> app;

  void isolate() const { shell::isolateSettings(settingsDir.path()); }
  [[nodiscard]] bool start() {
    folder = std::make_unique<QTemporaryDir>();
    return restart();
  }
  // Starts again on the same folder, as the user does the next day.
  [[nodiscard]] bool restart() {
    app = shell::startProgram(folder->path());
    Modal::clearShown();
    return app != nullptr;
  }
  // Ends the run as the user does, so the libraries are written.
  void exit() {
    if (app && app->mainWindow())
      app->mainWindow()->close();
    app.reset();
  }
  QString path(const char* name) const { return folder->filePath(QString::fromLatin1(name)); }
};

// A material passing the same share on every sieve, at a price, in the running program's library.
inline std::string uniformMaterial(const char* name, double passing, double price) {
  MaterialStorage& materials = *MaterialStorage::instance();
  const std::string id = shell::make(materials, name);
  Material& m = *materials.lookupTyped(id);
  for (int s = 0; s < SieveCount; ++s)
    m.setPassing(s, passing);
  m.setPrice(price);
  return id;
}

// A norm with the same bounds on every sieve.
inline std::string flatNorm(const char* name, double lower, double upper) {
  NormStorage& norms = *NormStorage::instance();
  const std::string id = shell::make(norms, name);
  Norm& n = *norms.lookupTyped(id);
  for (int s = 0; s < SieveCount; ++s) {
    n.setUpper(s, upper);
    n.setLower(s, lower);
  }
  return id;
}

// The view of the document's window, opened (or brought forward) as a double-click in the panel
// does.
template <class View>
View* openView(KorvellApp& app, DocumentKind kind, const std::string& id) {
  app.openDocument(kind, id);
  DocumentWindow* frame = app.mainWindow()->activeDocumentWindow();
  return frame ? qobject_cast<View*>(frame->gridView()) : nullptr;
}

} // namespace views
