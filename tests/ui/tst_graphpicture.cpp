#include "ViewFixture.h"

#include "graph/GraphView.h"
#include "documents/DocumentWindow.h"
#include "documents/GraphScaleChoice.h"
#include "shell/Commands.h"
#include "FileSizeLimit.h"
#include "graph/GraphSaveDialog.h"
#include "Material.h"
#include "Norm.h"
#include "Receipt.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/mount.h>
#include <unistd.h>

using namespace shell;
using namespace views;

namespace {

const QColor Curve(0, 0, 255);
const QString CostLine = QStringLiteral("Стоимость ММ на тонну смеси");

// A folder nothing may be created in, whoever runs the test: root writes
// through permissions, so it gets a read-only mount of the folder over itself.
class ReadOnlyFolder {
public:
  explicit ReadOnlyFolder(const QString& folder) : path_(QFile::encodeName(folder)) {
    if (::geteuid() != 0) {
      ok_ = QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
      return;
    }
    mounted_ = ::mount(path_.constData(), path_.constData(), nullptr, MS_BIND, nullptr) == 0;
    ok_ = mounted_ && ::mount(nullptr, path_.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                              nullptr) == 0;
  }
  ~ReadOnlyFolder() {
    if (mounted_)
      ::umount2(path_.constData(), MNT_DETACH);
    else
      QFile::setPermissions(QFile::decodeName(path_),
                            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
  bool ok() const { return ok_; }

private:
  QByteArray path_;
  bool mounted_ = false;
  bool ok_ = false;
};

QImage rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// Where the two pictures differ, in words, or empty when they are alike.
QString difference(const QImage& got, const QImage& expected) {
  if (got.size() != expected.size())
    return QStringLiteral("size %1×%2, expected %3×%4")
        .arg(got.width())
        .arg(got.height())
        .arg(expected.width())
        .arg(expected.height());
  int count = 0;
  QPoint first;
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width(); ++x)
      if (got.pixel(x, y) != expected.pixel(x, y) && count++ == 0)
        first = QPoint(x, y);
  if (count == 0)
    return {};
  return QStringLiteral("%1 pixels differ, the first at (%2, %3): %4, expected %5")
      .arg(count)
      .arg(first.x())
      .arg(first.y())
      .arg(QColor(got.pixel(first)).name(), QColor(expected.pixel(first)).name());
}

QList<QPoint> curvePixels(const QImage& image) {
  QList<QPoint> points;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (QColor(image.pixel(x, y)) == Curve)
        points << QPoint(x, y);
  return points;
}

QImage rendered(const QString& svgPath, QSize size) {
  QSvgRenderer renderer(svgPath);
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::magenta);
  QPainter painter(&image);
  renderer.render(&painter);
  return image;
}

// The elements each profile an SVG may declare has, from the profiles' own element indexes.
QSet<QString> elementsOf(const QString& version, const QString& profile) {
  if (version == QLatin1String("1.2") && profile == QLatin1String("tiny"))
    return {"a",
            "animate",
            "animateColor",
            "animateMotion",
            "animateTransform",
            "animation",
            "audio",
            "circle",
            "defs",
            "desc",
            "discard",
            "ellipse",
            "font",
            "font-face",
            "font-face-src",
            "font-face-uri",
            "foreignObject",
            "g",
            "glyph",
            "handler",
            "hkern",
            "image",
            "line",
            "linearGradient",
            "listener",
            "metadata",
            "missing-glyph",
            "mpath",
            "path",
            "polygon",
            "polyline",
            "prefetch",
            "radialGradient",
            "rect",
            "script",
            "set",
            "solidColor",
            "stop",
            "svg",
            "switch",
            "tbreak",
            "text",
            "textArea",
            "title",
            "tspan",
            "use",
            "video"};
  return {};
}

QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// The graph of a document window saved as PNG and SVG and printed, each drawn
// as the window draws it, and a file that cannot be written leaving nothing.
class TestGraphPicture : public QObject {
  Q_OBJECT

private:
  ProgramUnderTest program;
  std::unique_ptr<QTemporaryDir> out;

  MainWindow* frame() const { return program.app->mainWindow(); }
  QAction* action(CommandId id) const { return frame()->action(id); }
  QString outPath(const QString& name) const { return out->filePath(name); }

  // A receipt whose graph has all there is: a curve, an envelope and the cost line.
  GraphView* openReceipt() {
    MaterialStorage& materials = *MaterialStorage::instance();
    const std::string sand = make(materials, "Песок");
    Material& m = *materials.lookupTyped(sand);
    for (int s = 0; s < SieveCount; ++s)
      m.setPassing(s, 8.0 + 9.0 * s);
    m.setPrice(420);
    NormStorage& norms = *NormStorage::instance();
    const std::string gost = make(norms, "ГОСТ 9128");
    Norm& n = *norms.lookupTyped(gost);
    for (int s = 0; s < SieveCount; ++s) {
      n.setUpper(s, 20.0 + 8.0 * s);
      n.setLower(s, 4.0 + 6.0 * s);
    }
    ReceiptStorage& receipts = *ReceiptStorage::instance();
    const std::string id = make(receipts, "Смесь/А");
    Receipt& r = *receipts.lookupTyped(id);
    r.setNorm(gost);
    r.addMaterial(sand);
    r.setShare(0, 100);
    program.app->openDocument(KindReceipt, id);
    DocumentWindow* child = frame()->activeDocumentWindow();
    return child ? child->graphPane() : nullptr;
  }

  // The graph's context menu as a right click opens it: its items' texts,
  // the first of them chosen.
  static QStringList pickFromContextMenu(GraphView* graph) {
    QStringList texts;
    QTimer picker;
    connect(&picker, &QTimer::timeout, &picker, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu)
        return;
      picker.stop();
      for (const QAction* item : menu->actions())
        texts << item->text();
      QAction* first = menu->actions().value(0);
      menu->close();
      if (first)
        first->trigger();
    });
    picker.start(10);
    const QPoint at(40, 40);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, graph->mapToGlobal(at));
    QApplication::sendEvent(graph, &click);
    return texts;
  }

  // The save dialog's next answer: name typed in, then adjust, then OK.
  static void answerSave(const QString& name,
                         std::function<void(GraphSaveDialog&)> adjust = nullptr) {
    Modal::answerNext<GraphSaveDialog>([name, adjust](GraphSaveDialog& dialog) {
      dialog.fileField()->setText(name);
      if (adjust)
        adjust(dialog);
      dialog.okButton()->click();
    });
  }
  // The print dialog shown and left as by a user who prints into this file:
  // the last printer of the list is Qt's PDF file, its field the file's name.
  static void answerPrint(const QString& pdf) {
    Modal::answerNext<QPrintDialog>(
        [pdf](QPrintDialog& dialog) {
          auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
          auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
          if (!printers || printers->count() == 0 || !name) {
            qWarning("the print dialog offers no printing into a file");
            dialog.reject();
            return;
          }
          printers->setCurrentIndex(printers->count() - 1);
          name->setText(pdf);
          dialog.accept();
        },
        Modal::Show::Visible);
  }

private slots:
  void initTestCase() { program.isolate(); }
  void init() {
    // The folder and format saved last come back; each test starts without them.
    QSettings().clear();
    QVERIFY(program.start());
    out = std::make_unique<QTemporaryDir>();
  }
  void cleanup() {
    QCOMPARE(Modal::pendingAnswers(), 0);
    Modal::clearAnswers();
    program.exit();
  }

  void commandsNeedADocumentWindow() {
    QVERIFY(!action(IdSaveGraph)->isEnabled());
    QVERIFY(!action(IdPrintGraph)->isEnabled());
    QVERIFY(openReceipt());
    QVERIFY(action(IdSaveGraph)->isEnabled());
    QVERIFY(action(IdPrintGraph)->isEnabled());
    delete frame()->activeDocumentWindow();
    QVERIFY(waitFor([this] { return !action(IdSaveGraph)->isEnabled(); }));
    QVERIFY(!action(IdPrintGraph)->isEnabled());
  }

  // Saved at the size the dialog offers, the picture is the window's own, pixel for pixel.
  void aPngAtTheWindowsSizeIsWhatTheWindowShows_data() {
    QTest::addColumn<bool>("power");
    QTest::newRow("semi-log") << false;
    QTest::newRow("0.45") << true;
  }
  void aPngAtTheWindowsSizeIsWhatTheWindowShows() {
    QFETCH(bool, power);
    GraphView* graph = openReceipt();
    QVERIFY(graph);
    if (power)
      action(IdPowerScale)->trigger();
    QCOMPARE(graph->showsPowerScale(), power);
    frame()->activeDocumentWindow()->resize(633, 471);
    QVERIFY(waitFor([graph] { return graph->contentsRect().width() > 300; }));
    QSize offered;
    answerSave(outPath("graph.png"),
               [&offered](GraphSaveDialog& dialog) { offered = dialog.pictureSize(); });
    action(IdSaveGraph)->trigger();
    QCOMPARE(offered, graph->contentsRect().size());
    const QImage saved(outPath("graph.png"));
    QVERIFY2(!saved.isNull(), qPrintable(entries(out->path()).join(' ')));
    const QImage shown = rgb(graph->grab(graph->contentsRect()).toImage());
    const QString differs = difference(rgb(saved), shown);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
    QVERIFY(!curvePixels(shown).isEmpty());
    QCOMPARE(Modal::shownBoxes().size(), 0);
  }

  // At another size the SVG draws what the PNG of that size does: the curve in
  // the same places, the cost line as text; a name without a suffix gets the format's.
  void anSvgDrawsWhatThePngOfItsSizeDoes() {
    QVERIFY(openReceipt());
    const QSize size(900, 380);
    const auto sized = [size](GraphSaveDialog& dialog) {
      dialog.widthBox()->setValue(size.width());
      dialog.heightBox()->setValue(size.height());
    };
    answerSave(outPath("big.png"), sized);
    action(IdSaveGraph)->trigger();
    answerSave(outPath("big"), [sized](GraphSaveDialog& dialog) {
      sized(dialog);
      dialog.formatBox()->setCurrentIndex(1);
    });
    action(IdSaveGraph)->trigger();
    QCOMPARE(entries(out->path()), QStringList({"big.png", "big.svg"}));

    const QImage png(outPath("big.png"));
    QCOMPARE(png.size(), size);
    QSvgRenderer svg(outPath("big.svg"));
    QVERIFY(svg.isValid());
    QCOMPARE(svg.viewBoxF(), QRectF(QPointF(0, 0), size));
    QVERIFY(fileBytes(outPath("big.svg")).contains(CostLine.toUtf8()));
    const QList<QPoint> drawn = curvePixels(png);
    QVERIFY(drawn.size() > 100);
    const QImage fromSvg = rendered(outPath("big.svg"), size);
    // The renderer smooths the edges of the line: a pixel of the curve counts
    // as drawn with the curve's own colour within one pixel of it.
    const auto near = [&fromSvg](QPoint at) {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (fromSvg.valid(at + QPoint(dx, dy)) &&
              QColor(fromSvg.pixel(at + QPoint(dx, dy))) == Curve)
            return true;
      return false;
    };
    int missed = 0;
    for (const QPoint& at : drawn)
      missed += !near(at);
    QVERIFY2(
        missed * 20 < drawn.size(),
        qPrintable(QStringLiteral("%1 of %2 curve pixels missed").arg(missed).arg(drawn.size())));
    // The next save offers the folder and format of this one.
    GraphSaveDialog next(QStringLiteral("Смесь"), size, nullptr);
    QCOMPARE(next.path(), outPath("Смесь.svg"));
  }

  // The file declares its profile, and every element in it is one that profile
  // has: no mask or pattern in SVG Tiny, which some viewers draw as a black
  // block. The envelope is hatched all the same.
  void anSvgKeepsToTheProfileItDeclares() {
    QVERIFY(openReceipt());
    answerSave(outPath("graph.svg"));
    action(IdSaveGraph)->trigger();
    QFile file(outPath("graph.svg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QSet<QString> allowed;
    QStringList foreign;
    while (!xml.atEnd()) {
      if (xml.readNext() != QXmlStreamReader::StartElement)
        continue;
      const QString name = xml.name().toString();
      if (name == QLatin1String("svg")) {
        const QXmlStreamAttributes attributes = xml.attributes();
        allowed = elementsOf(attributes.value("version").toString(),
                             attributes.value("baseProfile").toString());
        QVERIFY2(!allowed.isEmpty(), qPrintable(QStringLiteral("version %1, profile %2")
                                                    .arg(attributes.value("version"),
                                                         attributes.value("baseProfile"))));
      }
      if (!allowed.contains(name))
        foreign << name;
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    foreign.removeDuplicates();
    QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QLatin1Char(' '))));
    QVERIFY(fileBytes(outPath("graph.svg")).contains("fill=\"#00c000\""));
    // Drawn by a renderer, the hatching shows inside the envelope.
    const QImage image = rendered(outPath("graph.svg"), QSize(400, 150));
    int green = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        green += QColor(image.pixel(x, y)).green() > 150 && QColor(image.pixel(x, y)).red() < 100;
    QVERIFY2(green > 100, qPrintable(QString::number(green)));
  }

  // The width and height chosen come back in the next save, as the folder does.
  // The graph's second view, from its context menu or the View menu, is the
  // next window's of the same kind, and only of that kind.
  void thePowerViewIsChosenPerKindAndKept() {
    GraphView* graph = openReceipt();
    QVERIFY(graph);
    QVERIFY(action(IdPowerScale)->isEnabled());
    QVERIFY(!action(IdPowerScale)->isChecked());
    QVERIFY(!graph->showsPowerScale());
    const QImage semiLog = graph->grab().toImage();
    QCOMPARE(pickFromContextMenu(graph), QStringList({"&График в степени 0,45"}));
    QVERIFY(graph->showsPowerScale());
    QVERIFY(action(IdPowerScale)->isChecked());
    QVERIFY(waitFor([&] { return graph->grab().toImage() != semiLog; }));

    DocumentWindow* receiptWindow = frame()->activeDocumentWindow();
    const std::string receipt = receiptWindow->shownDocument()->id();
    delete receiptWindow;
    program.app->openDocument(KindReceipt, receipt);
    QVERIFY(frame()->activeDocumentWindow()->graphPane()->showsPowerScale());
    QVERIFY(action(IdPowerScale)->isChecked());

    const std::string gravel = make(*MaterialStorage::instance(), "Щебень");
    program.app->openDocument(KindMaterial, gravel);
    DocumentWindow* materialWindow = frame()->activeDocumentWindow();
    QCOMPARE(materialWindow->kind(), KindMaterial);
    QVERIFY(!materialWindow->graphPane()->showsPowerScale());
    QVERIFY(!action(IdPowerScale)->isChecked());
    // Back to the semi-log graph through the menu: the material's windows follow, the
    // receipt's not.
    action(IdPowerScale)->trigger();
    action(IdPowerScale)->trigger();
    QVERIFY(!materialWindow->graphPane()->showsPowerScale());
    delete materialWindow;
    program.app->openDocument(KindMaterial, gravel);
    QVERIFY(!frame()->activeDocumentWindow()->graphPane()->showsPowerScale());
    QVERIFY(GraphScaleChoice::powerChosen(KindReceipt));
    QVERIFY(!GraphScaleChoice::powerChosen(KindMaterial));
  }

  void theSizeChosenIsOfferedNextTime() {
    QVERIFY(openReceipt());
    const QSize chosen(777, 333);
    answerSave(outPath("sized.png"), [chosen](GraphSaveDialog& dialog) {
      dialog.widthBox()->setValue(chosen.width());
      dialog.heightBox()->setValue(chosen.height());
    });
    action(IdSaveGraph)->trigger();
    QCOMPARE(QImage(outPath("sized.png")).size(), chosen);
    QSize offered;
    Modal::answerNext<GraphSaveDialog>([&offered](GraphSaveDialog& dialog) {
      offered = dialog.pictureSize();
      dialog.reject();
    });
    action(IdSaveGraph)->trigger();
    QCOMPARE(offered, chosen);
  }

  // The name and the format stay one: a typed suffix picks the format, a
  // chosen format changes the suffix, and the file dialog's choice lands in the name.
  void theNameAndTheFormatFollowEachOther() {
    GraphSaveDialog dialog(QStringLiteral("Смесь/А"), QSize(400, 150), nullptr);
    QCOMPARE(QFileInfo(dialog.path()).fileName(), QStringLiteral("Смесь_А.png"));
    dialog.fileField()->setText(outPath("a.SVG"));
    QCOMPARE(dialog.format(), GraphPicture::Format::Svg);
    dialog.formatBox()->setCurrentIndex(0);
    QCOMPARE(dialog.path(), outPath("a.png"));
    QString offeredFilter;
    Modal::answerNext<QFileDialog>([&](QFileDialog& files) {
      offeredFilter = files.selectedNameFilter();
      files.selectNameFilter(files.nameFilters().at(1));
      files.selectFile(outPath("chosen.svg"));
      static_cast<QDialog&>(files).accept(); // as the Save button does
    });
    dialog.browseButton()->click();
    QVERIFY2(offeredFilter.contains("png"), qPrintable(offeredFilter));
    QCOMPARE(dialog.format(), GraphPicture::Format::Svg);
    QCOMPARE(dialog.path(), outPath("chosen.svg"));
  }

  // A file typed by name is replaced only when the user says so.
  void anExistingFileIsReplacedOnlyOnYes() {
    QVERIFY(openReceipt());
    const QString path = outPath("old.png");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    Modal::answerNextBox(QMessageBox::No);
    answerSave(path);
    action(IdSaveGraph)->trigger();
    QCOMPARE(fileBytes(path), QByteArray("old"));
    Modal::answerNextBox(QMessageBox::Yes);
    answerSave(path);
    action(IdSaveGraph)->trigger();
    QVERIFY(!QImage(path).isNull());
    QCOMPARE(Modal::shownBoxes().size(), 2);
  }

  // Printed into a PDF file through the print dialog: one page with the graph's texts.
  void printingIntoAPdfFileDrawsTheGraph() {
    QVERIFY(openReceipt());
    const QString pdf = outPath("graph.pdf");
    answerPrint(pdf);
    action(IdPrintGraph)->trigger();
    QCOMPARE(Modal::shown().size(), 1);
    QCOMPARE(Modal::shown().front().caption, QStringLiteral("Печать графика"));
    QVERIFY(fileBytes(pdf).startsWith("%PDF"));
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
      QSKIP("pdftotext (poppler-utils) is not installed");
    QProcess text;
    text.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
    QVERIFY(text.waitForFinished(10000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(words.contains(CostLine) && words.contains("100"), qPrintable(words));
    QCOMPARE(words.count(QChar('\f')), 1);
  }

  void aFileThatCannotBeWrittenLeavesNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("diskFull"); // else the folder is read-only
    QTest::addColumn<bool>("oldFile");  // a file of the name is there before
    QTest::newRow("png, read-only folder") << "g.png" << false << false;
    QTest::newRow("svg, read-only folder") << "g.svg" << false << false;
    QTest::newRow("pdf, read-only folder") << "g.pdf" << false << false;
    QTest::newRow("png, disk full") << "g.png" << true << false;
    QTest::newRow("svg, disk full") << "g.svg" << true << false;
    QTest::newRow("pdf, disk full") << "g.pdf" << true << false;
    QTest::newRow("png, disk full over an old file") << "g.png" << true << true;
    QTest::newRow("pdf, disk full over an old file") << "g.pdf" << true << true;
  }
  // One message, and the folder as it was: no part of a file, the old one whole.
  void aFileThatCannotBeWrittenLeavesNothing() {
    QFETCH(QString, name);
    QFETCH(bool, diskFull);
    QFETCH(bool, oldFile);
    QVERIFY(openReceipt());
    const QString path = outPath(name);
    if (oldFile) {
      QFile old(path);
      QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    }
    const QStringList before = entries(out->path());
    const bool pdf = name.endsWith(".pdf");
    if (pdf)
      answerPrint(path);
    else
      answerSave(path);
    if (oldFile && !pdf)
      Modal::answerNextBox(QMessageBox::Yes);
    {
      // The dialogs are answered before the fault is set, so only the picture meets it.
      std::unique_ptr<ReadOnlyFolder> readOnly;
      std::unique_ptr<FileSizeLimit> limit;
      if (diskFull) {
        limit = std::make_unique<FileSizeLimit>(1000);
        QVERIFY(limit->set());
      } else {
        readOnly = std::make_unique<ReadOnlyFolder>(out->path());
        if (!readOnly->ok())
          QSKIP("the folder cannot be made read-only here");
      }
      action(pdf ? IdPrintGraph : IdSaveGraph)->trigger();
    }
    QList<Modal::Shown> boxes = Modal::shownBoxes();
    if (oldFile && !pdf)
      boxes.removeFirst(); // the question before replacing
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.front().icon, QMessageBox::Critical);
    QVERIFY2(boxes.front().text.startsWith("График не"), qPrintable(boxes.front().text));
    QCOMPARE(entries(out->path()), before);
    if (oldFile)
      QCOMPARE(fileBytes(path), QByteArray("old"));
  }
};

QTEST_MAIN(TestGraphPicture)
#include "tst_graphpicture.moc"
