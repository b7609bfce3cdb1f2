#include "documents/DocumentWindow.h"
#include "platform/WindowServices.h"
#include "documents/DocumentGrid.h"
#include "graph/GraphView.h"
#include "ChangeFlags.h"
#include "Cp1251.h"
#include "grid/Grid.h"
#include "ShellFixture.h"
#include "Storages.h"

#include <QMdiArea>
#include <QUndoStack>
#include <QPointer>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// A view that writes down every call of the view protocol it receives.
class RecordingView : public DocumentGrid {
public:
  using DocumentGrid::DocumentGrid;
  QStringList calls;

  void fillGrid() override {
    calls << "fillGrid";
    DocumentGrid::fillGrid();
  }
  void documentNameChanged(const std::string&) override { calls << "documentNameChanged"; }
  void documentChanged(const std::string&, std::uint32_t flags, std::int32_t index) override {
    calls << QStringLiteral("documentChanged %1 %2").arg(flags, 0, 16).arg(index);
  }
  void cellActivated(int row, int col) override {
    calls << QStringLiteral("cellActivated %1 %2").arg(row).arg(col);
  }
  void cellEdited(int row, int col) override {
    calls << QStringLiteral("cellEdited %1 %2").arg(row).arg(col);
  }
  void focusCellChanged(int row, int col) override {
    calls << QStringLiteral("focusCellChanged %1 %2").arg(row).arg(col);
  }
};

// A material window with the recording view in its upper pane.
class RecordingFrame : public DocumentWindow {
public:
  static RecordingFrame* make() {
    auto* frame = new RecordingFrame;
    frame->createPanes();
    return frame;
  }
  RecordingView* view() const { return static_cast<RecordingView*>(gridView()); }

protected:
  RecordingFrame() : DocumentWindow(KindMaterial, 100) {}
  DocumentGrid* createView() override { return new RecordingView(this, services()); }
  void bindGraph() override {
    graphPane()->showMaterial(*static_cast<Material*>(shownDocument().get()));
  }
};

} // namespace

// What every child window does for its document, whatever its kind.
class TestDocumentWindow : public QObject {
  Q_OBJECT

private:
  QTemporaryDir settingsDir;
  std::unique_ptr<QTemporaryDir> folder;
  std::unique_ptr<MaterialStorage> materials;
  std::unique_ptr<NormStorage> norms;
  std::unique_ptr<ReceiptStorage> receipts;

  std::string pathOf(const char* name) const { return folder->filePath(name).toStdString(); }

private slots:
  // No split the user dragged elsewhere reaches these windows.
  void initTestCase() { shell::isolateSettings(settingsDir.path()); }

  void init() {
    folder = std::make_unique<QTemporaryDir>();
    materials = std::make_unique<MaterialStorage>();
    materials->load(pathOf(MaterialStorage::FileName));
    norms = std::make_unique<NormStorage>();
    norms->load(pathOf(NormStorage::FileName));
    receipts = std::make_unique<ReceiptStorage>(ReceiptSources{materials.get(), norms.get()});
    receipts->load(pathOf(ReceiptStorage::FileName));
  }

  void cleanup() {
    receipts.reset();
    materials.reset();
    norms.reset();
  }

  void attachingObservesTheDocumentAndFollowsItsName() {
    const std::string id = materials->create(cp1251("Щебень"));
    std::unique_ptr<RecordingFrame> frame(RecordingFrame::make());
    QVERIFY(frame->attachDocument(*materials, id));
    const DocRef document = materials->lookup(id);
    QCOMPARE(frame->shownDocument().get(), document.get());
    QCOMPARE(document->openFrame(), static_cast<OpenFrame*>(frame.get()));
    QCOMPARE(std::count(document->observers().begin(), document->observers().end(),
                        static_cast<DocumentObserver*>(frame.get())),
             1);
    QCOMPARE(frame->windowTitle(), QStringLiteral("Щебень"));
    QCOMPARE(frame->view()->calls, QStringList({"documentNameChanged", "fillGrid"}));

    frame->view()->calls.clear();
    materials->rename(id, cp1251("Гравий"));
    QCOMPARE(frame->windowTitle(), QStringLiteral("Гравий"));
    document->setName(std::string());
    QCOMPARE(frame->windowTitle(), QString());
    QCOMPARE(frame->view()->calls, QStringList({"documentNameChanged", "documentNameChanged"}));

    // Each announcement goes on to the view with its bits and index.
    frame->view()->calls.clear();
    static_cast<Material*>(document.get())->setPrice(1250);
    QCOMPARE(frame->view()->calls.size(), 1);
    QVERIFY2(frame->view()->calls.first().startsWith(
                 QStringLiteral("documentChanged %1 ").arg(PriceChanged, 0, 16)),
             qPrintable(frame->view()->calls.first()));
  }

  // A name may hold "[*]", which Qt's titles read as a placeholder: the
  // caption still shows it.
  void captionShowsTheNameAsItIs() {
    QMdiArea area;
    area.resize(600, 400);
    const std::string id = materials->create(cp1251("Смесь [*]"));
    auto* frame = RecordingFrame::make();
    frame->attachDocument(*materials, id);
    area.addSubWindow(frame);
    frame->resize(400, 200);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    const QImage withMark = frame->grab().toImage();
    materials->rename(id, cp1251("Смесь "));
    const QImage withoutMark = frame->grab().toImage();
    QVERIFY(withMark != withoutMark);
    QCOMPARE(frame->caption(), QStringLiteral("Смесь "));
  }

  void anEmptyIdMakesANewDocument() {
    std::unique_ptr<RecordingFrame> frame(RecordingFrame::make());
    frame->attachDocument(*materials, std::string());
    QCOMPARE(materials->count(), 1);
    const DocRef document = materials->entries().begin()->second;
    QCOMPARE(frame->shownDocument().get(), document.get());
    QCOMPARE(frame->windowTitle(), QString::fromUtf8(utf8FromCp1251(document->name())));
    QVERIFY(!frame->windowTitle().isEmpty());
  }

  void gridNotificationsReachTheProtocol() {
    std::unique_ptr<RecordingFrame> frame(RecordingFrame::make());
    frame->attachDocument(*materials, std::string());
    Grid* grid = frame->view()->grid();
    grid->setRowCount(7);
    grid->setColumnCount(7);
    frame->view()->calls.clear();
    emit grid->beforeEdit(1, 2);
    grid->setText(1, 2, QStringLiteral("5"));
    emit grid->afterEdit(1, 2);
    // An edit that leaves its cell as it was is no edit at all.
    emit grid->beforeEdit(1, 2);
    emit grid->afterEdit(1, 2);
    emit grid->doubleClicked(3, 4);
    emit grid->focusCellChanged(5, 6);
    QCOMPARE(frame->view()->calls,
             QStringList({"cellActivated 1 2", "cellEdited 1 2", "cellActivated 1 2",
                          "cellActivated 3 4", "focusCellChanged 5 6"}));
  }

  // The window records an edit in the history it was handed, and in no other;
  // one made without a program does the edit and keeps no step.
  void anEditIsOneStepOfTheHistoryHanded() {
    const std::string id = materials->create(cp1251("Песок"));
    QUndoStack history;
    WindowServices services;
    services.history = &history;
    std::unique_ptr<DocumentWindow> frame(DocumentWindow::create(KindMaterial, services));
    frame->attachDocument(*materials, id);
    auto& sand = *static_cast<Material*>(materials->lookup(id).get());
    frame->recordEdit(QStringLiteral("цена"), [&] { sand.setPrice(300); });
    QCOMPARE(history.count(), 1);
    QCOMPARE(history.text(0), QStringLiteral("цена — Песок"));
    history.undo();
    QCOMPARE(sand.pricePerTonne(), 0.0);

    std::unique_ptr<DocumentWindow> alone(DocumentWindow::create(KindMaterial, WindowServices::none()));
    frame.reset();
    alone->attachDocument(*materials, id);
    alone->recordEdit(QStringLiteral("цена"), [&] { sand.setPrice(400); });
    QCOMPARE(sand.pricePerTonne(), 400.0);
    QCOMPARE(history.count(), 1);
  }

  // The grid and the graph observe the document themselves, each once, beside
  // the window, which follows the name; closing takes all three away.
  void theGridAndTheGraphObserveTheDocument() {
    const std::string id = materials->create(std::string());
    std::unique_ptr<DocumentWindow> frame(DocumentWindow::create(KindMaterial, WindowServices::none()));
    frame->attachDocument(*materials, id);
    const DocRef document = materials->lookup(id);
    const auto& observers = document->observers();
    const auto once = [&](DocumentObserver* observer) {
      return std::count(observers.begin(), observers.end(), observer) == 1;
    };
    QVERIFY(once(frame.get()));
    QVERIFY(once(frame->gridView()));
    QVERIFY(once(frame->graphPane()));
    QCOMPARE(observers.size(), std::size_t{3});
    frame.reset();
    QVERIFY(document->observers().empty());
  }

  void closingDetachesAndKeepsTheDocument() {
    const std::string id = materials->create(std::string());
    QPointer<RecordingFrame> frame(RecordingFrame::make());
    frame->attachDocument(*materials, id);
    const DocRef document = materials->lookup(id);
    frame->show();
    frame->close();
    QVERIFY(!document->openFrame());
    QVERIFY(document->observers().empty());
    QTRY_VERIFY(frame.isNull());
    QVERIFY(materials->lookup(id));
  }

  void removingTheDocumentTakesTheWindowAtOnce() {
    const std::string id = materials->create(std::string());
    QPointer<RecordingFrame> frame(RecordingFrame::make());
    frame->attachDocument(*materials, id);
    frame->show();
    materials->remove(id);
    QVERIFY(frame.isNull());
    QCOMPARE(materials->count(), 0);
  }

  void paneHeights_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("viewHeight");
    QTest::newRow("material") << int(KindMaterial) << 100;
    QTest::newRow("norm") << int(KindNorm) << 100;
    QTest::newRow("receipt") << int(KindReceipt) << 150;
  }
  // The grid above, the graph below; a window with room for no more than the
  // initial heights gives each pane its own.
  void paneHeights() {
    QFETCH(int, kind);
    QFETCH(int, viewHeight);
    const auto k = static_cast<DocumentKind>(kind);
    Storage& storage = k == KindMaterial ? static_cast<Storage&>(*materials)
                       : k == KindNorm   ? static_cast<Storage&>(*norms)
                                         : static_cast<Storage&>(*receipts);
    std::unique_ptr<DocumentWindow> frame(DocumentWindow::create(k, WindowServices::none()));
    QCOMPARE(frame->kind(), k);
    frame->attachDocument(storage, std::string());
    frame->resize(600, 500);
    frame->show();
    QSplitter* splitter = frame->splitter();
    QCOMPARE(splitter->widget(0), static_cast<QWidget*>(frame->gridView()));
    QCOMPARE(splitter->widget(1), static_cast<QWidget*>(frame->graphPane()));
    const int decoration = frame->height() - splitter->height();
    frame->resize(600, decoration + viewHeight + splitter->handleWidth() + 150);
    QCOMPARE(splitter->sizes(), QList<int>({viewHeight, 150}));
  }
};

QTEST_MAIN(TestDocumentWindow)
#include "tst_documentwindow.moc"
