#include "documents/DocumentWindow.h"
#include "documents/DocumentGrid.h"
#include "graph/GraphView.h"
#include "grid/Grid.h"
#include "OffscreenScreen.h"
#include "Receipt.h"
#include "ShellFixture.h"

#include <QAbstractItemView>
#include <QMdiArea>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>

using namespace shell;

namespace {

bool showsEveryRow(const DocumentWindow* child) {
  const QAbstractItemView* grid = child->gridView()->grid()->view();
  return grid->isVisible() && !grid->verticalScrollBar()->isVisible();
}

QString sizeText(QSize size) {
  return QStringLiteral("%1×%2").arg(size.width()).arg(size.height());
}

} // namespace

// How the document windows share the main window: tiles, panes and splits.
class TestWindowLayout : public QObject {
  Q_OBJECT

  QTemporaryDir settingsDir;
  std::unique_ptr<QTemporaryDir> folder;
  std::unique_ptr<KorvellApp> app;
  std::vector<std::string> receipts, materials, norms;

  MainWindow* frame() const { return app->mainWindow(); }

  DocumentWindow* open(DocumentKind kind, const std::string& id) {
    app->openDocument(kind, id);
    return frame()->activeDocumentWindow();
  }

public:
  static void initMain() { useOffscreenScreen(1600, 1000); }

private slots:
  void initTestCase() { isolateSettings(settingsDir.path()); }

  void init() {
    QSettings().clear();
    folder = std::make_unique<QTemporaryDir>();
    receipts.clear();
    materials.clear();
    norms.clear();
    writeLibraries(folder->path(), [this](Storages& l) {
      const char* names[] = {"Щебень гранитный фр. 5-20",  "Щебень гранитный фр. 10-20",
                             "Песок из отсевов дробления", "Песок природный",
                             "Минеральный порошок МП-1",   "Отсев габбро"};
      for (const char* name : names)
        materials.push_back(make(l.materials, name));
      norms.push_back(make(l.norms, "ГОСТ 9128-2013, тип А"));
      for (const char* name : {"Смесь А", "Смесь Б"}) {
        const std::string id = make(l.receipts, name);
        Receipt& receipt = *l.receipts.lookupTyped(id);
        receipt.setNorm(norms.front());
        for (const std::string& material : materials)
          receipt.addMaterial(material);
        receipts.push_back(id);
      }
    });
    app = startProgram(folder->path());
    QVERIFY(app);
  }
  void cleanup() { app.reset(); }

  // Tiled in a main window of 1024 × 700, no graph gets below the size its
  // labels need; windows the area cannot hold are reached by scrolling.
  void tiledGraphsKeepTheirMinimum_data() {
    QTest::addColumn<int>("windows");
    QTest::newRow("one of each kind") << 3;
    QTest::newRow("four") << 4;
    QTest::newRow("eight") << 8;
  }
  void tiledGraphsKeepTheirMinimum() {
    QFETCH(int, windows);
    frame()->resize(1024, 700);
    QVERIFY(waitFor([&] { return frame()->size() == QSize(1024, 700); }));
    const std::pair<DocumentKind, std::string> documents[] = {
        {KindReceipt, receipts[0]},   {KindMaterial, materials[0]}, {KindNorm, norms[0]},
        {KindReceipt, receipts[1]},   {KindMaterial, materials[1]}, {KindMaterial, materials[2]},
        {KindMaterial, materials[3]}, {KindMaterial, materials[4]}};
    for (int i = 0; i < windows; ++i)
      QVERIFY(open(documents[i].first, documents[i].second));
    frame()->runCommand(IdWindowTile);
    const QMdiArea* area = frame()->mdiArea();
    for (DocumentWindow* child : frame()->documentWindows()) {
      const GraphView* graph = child->graphPane();
      const QSize readable =
          GraphPlot::readableSize(graph->fontMetrics(), child->kind() == KindReceipt);
      const QSize shown = graph->contentsRect().size();
      QVERIFY2(shown.width() >= readable.width() && shown.height() >= readable.height(),
               qPrintable(QStringLiteral("%1: %2 for at least %3")
                              .arg(child->caption(), sizeText(shown), sizeText(readable))));
      const QRect at = child->geometry();
      const QRect viewport = area->viewport()->rect();
      QVERIFY(at.right() <= viewport.right() ||
              waitFor([&] { return area->horizontalScrollBar()->isVisible(); }));
      QVERIFY(at.bottom() <= viewport.bottom() ||
              waitFor([&] { return area->verticalScrollBar()->isVisible(); }));
    }
    // Whatever the area needs, the main window stays on its screen.
    QVERIFY(frame()->screen()->availableGeometry().contains(frame()->frameGeometry()));
  }

  // Maximised in a main window of 1600 × 1000, a window of each kind shows
  // all of its grid, and a receipt's grows with its materials.
  void gridsShowEveryRowWhereThereIsRoom_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("initialHeight");
    QTest::newRow("receipt of six materials") << int(KindReceipt) << 150;
    QTest::newRow("material") << int(KindMaterial) << 100;
    QTest::newRow("norm") << int(KindNorm) << 100;
  }
  void gridsShowEveryRowWhereThereIsRoom() {
    QFETCH(int, kind);
    QFETCH(int, initialHeight);
    const auto k = static_cast<DocumentKind>(kind);
    frame()->resize(1600, 1000);
    DocumentWindow* child = open(k, k == KindReceipt    ? receipts[0]
                                 : k == KindMaterial ? materials[0]
                                                     : norms[0]);
    QVERIFY(child);
    child->showMaximized();
    const QAbstractItemView* grid = child->gridView()->grid()->view();
    QVERIFY2(waitFor([&] { return showsEveryRow(child); }),
             qPrintable(QStringLiteral("%1 rows in %2 px")
                            .arg(grid->model()->rowCount())
                            .arg(child->splitter()->sizes().at(0))));
    QVERIFY(child->splitter()->sizes().at(0) > initialHeight);
    QVERIFY(child->graphPane()->height() >= 150);
    if (k == KindReceipt) {
      // A material more, and the pane grows by its row.
      const int before = child->splitter()->sizes().at(0);
      auto& receipt = static_cast<Receipt&>(*child->shownDocument().get());
      receipt.addMaterial(make(*app->storage(KindMaterial), "Песок"));
      QVERIFY(waitFor([&] { return child->splitter()->sizes().at(0) > before; }));
      QVERIFY(showsEveryRow(child));
    }
  }

  // A split the user drags stays as the window changes its size, and the next
  // window of the kind starts from it, in this run and the next; windows of
  // other kinds keep fitting their grids.
  void aDraggedSplitIsKept() {
    frame()->resize(1600, 1000);
    DocumentWindow* child = open(KindMaterial, materials[0]);
    child->resize(700, 600);
    QSplitter* splitter = child->splitter();
    QVERIFY(waitFor([&] { return splitter->height() > 500 && showsEveryRow(child); }));
    const int fitted = splitter->sizes().at(0);
    QSplitterHandle* handle = splitter->handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(0, 80));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, 80));
    const int dragged = splitter->sizes().at(0);
    QVERIFY2(dragged >= fitted + 60,
             qPrintable(QStringLiteral("%1 from %2").arg(dragged).arg(fitted)));
    child->resize(700, 800);
    QVERIFY(waitFor([&] { return splitter->sizes().at(1) > 400; }));
    QCOMPARE(splitter->sizes().at(0), dragged);
    child->close();

    const auto reopened = [&](DocumentKind kind, const std::string& id) {
      DocumentWindow* again = open(kind, id);
      again->resize(700, 600);
      const QSplitter* split = again->splitter();
      return waitFor([&] { return split->height() > 500; }) ? split->sizes().at(0) : -1;
    };
    QCOMPARE(reopened(KindMaterial, materials[0]), dragged);
    QCOMPARE(reopened(KindMaterial, materials[1]), dragged);
    reopened(KindNorm, norms[0]);
    QVERIFY(waitFor([&] { return showsEveryRow(frame()->activeDocumentWindow()); }));

    frame()->close();
    app.reset();
    app = startProgram(folder->path());
    QVERIFY(app);
    frame()->resize(1600, 1000);
    QCOMPARE(reopened(KindMaterial, materials[2]), dragged);
  }
};

QTEST_MAIN(TestWindowLayout)
#include "tst_windowlayout.moc"
