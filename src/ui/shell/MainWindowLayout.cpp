// The main window's layout kept in the settings: the folder panel's place and sizes, the bars shown.
#include "shell/MainWindow.h"

#include "batch/AnalysisPanel.h"
#include "shell/KorvellApp.h"
#include "documents/DocumentWindow.h"
#include "documents/DocumentGrid.h"
#include "documents/ReceiptWindow.h"
#include "platform/DrawnIcons.h"
#include "library/FolderPanel.h"
#include "grid/Grid.h"
#include "library/LibraryTree.h"

#include <QStatusBar>
#include <QApplication>
#include <QScreen>
#include <QSettings>

namespace {

constexpr int LayoutVersion = 1;
const QSize DefaultPanelSize(150, 200);

// Where the bar layout lives in the settings store.
const QString LayoutKey = QStringLiteral("view_state/-Summary/Layout");
const QString StatusBarKey = QStringLiteral("view_state/-Summary/StatusBarVisible");
const QString PanelGroup = QStringLiteral("view_state/-SCBar-123");

QSize readSize(QSettings& settings, const QString& prefix, QSize fallback = DefaultPanelSize) {
  const int cx = settings.value(prefix + QStringLiteral("CX"), 0).toInt();
  const int cy = settings.value(prefix + QStringLiteral("CY"), 0).toInt();
  return cx > 0 && cy > 0 ? QSize(cx, cy) : fallback;
}

void writeSize(QSettings& settings, const QString& prefix, QSize size) {
  settings.setValue(prefix + QStringLiteral("CX"), size.width());
  settings.setValue(prefix + QStringLiteral("CY"), size.height());
}

} // namespace

void MainWindow::notePanelSize() {
  if (panel_->isFloating())
    panelFloat_ = panel_->size();
  else if (const Qt::DockWidgetArea area = dockWidgetArea(panel_);
           area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea)
    panelHorz_ = panel_->size();
  else
    panelVert_ = panel_->size();
}

void MainWindow::restoreLayout() {
  // The main window's place is not kept: it gets most of the screen, and the
  // docks are sized within that.
  if (const QScreen* screen = QApplication::primaryScreen())
    resize(screen->availableSize() * 3 / 4);

  QSettings settings;
  settings.beginGroup(PanelGroup);
  panelHorz_ = readSize(settings, QStringLiteral("sizeHorz"));
  // The first start docks the panel along the side as wide as its tabs need.
  const QSize firstVert(std::max(DefaultPanelSize.width(), panel_->widthForWholeTabs()),
                        DefaultPanelSize.height());
  panelVert_ = readSize(settings, QStringLiteral("sizeVert"), firstVert);
  panelFloat_ = readSize(settings, QStringLiteral("sizeFloat"));
  settings.endGroup();

  // The panel's own size first; a saved layout then wins over it.
  resizeDocks({panel_}, {panelVert_.width()}, Qt::Horizontal);
  const QByteArray layout = settings.value(LayoutKey).toByteArray();
  if (!layout.isEmpty())
    restoreState(layout, LayoutVersion);
  if (panel_->isFloating())
    panel_->resize(panelFloat_);
  statusBar()->setVisible(settings.value(StatusBarKey, true).toBool());
}

void MainWindow::saveLayout() {
  notePanelSize();
  QSettings settings;
  settings.beginGroup(PanelGroup);
  writeSize(settings, QStringLiteral("sizeHorz"), panelHorz_);
  writeSize(settings, QStringLiteral("sizeVert"), panelVert_);
  writeSize(settings, QStringLiteral("sizeFloat"), panelFloat_);
  settings.endGroup();
  settings.setValue(LayoutKey, saveState(LayoutVersion));
  settings.setValue(StatusBarKey, !statusBar()->isHidden());
}
