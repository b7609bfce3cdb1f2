#include "graph/GraphPicture.h"

#include "graph/GraphView.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <algorithm>
#include <functional>

namespace {

QString shownPath(const QString& path) { return QDir::toNativeSeparators(path); }

QString folderOf(const QString& path) { return shownPath(QFileInfo(path).absolutePath()); }

} // namespace

GraphPicture::Format GraphPicture::formatOf(const QString& path) {
  return QFileInfo(path).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0
             ? Format::Svg
             : Format::Png;
}

QString GraphPicture::suffixOf(Format format) {
  return format == Format::Svg ? QStringLiteral("svg") : QStringLiteral("png");
}

bool GraphPicture::fail(const QString& text) {
  error_ = text;
  return false;
}

// Made whole in memory, written beside the file and renamed over it only once
// every byte is out, so a full disk or a refused write never leaves half a
// picture. The writes go unbuffered and are counted: a buffered one cut short
// at the disk's end is taken for done, and the cut file would be renamed in.
bool GraphPicture::saveThrough(const QString& path, const QString& what,
                               const std::function<bool(QIODevice&)>& encode) {
  QBuffer bytes;
  bytes.open(QIODevice::WriteOnly);
  if (!encode(bytes))
    return fail(QStringLiteral("%1: рисунок не удалось составить.").arg(what));
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    return fail(QStringLiteral("%1: в папке %2 нельзя создать файл.\n%3")
                    .arg(what, folderOf(path), file.errorString()));
  const QByteArray& data = bytes.data();
  qint64 written = 0;
  while (written < data.size()) {
    const qint64 step = file.write(data.constData() + written, data.size() - written);
    if (step <= 0)
      break;
    written += step;
  }
  if (written < data.size() || !file.commit())
    return fail(QStringLiteral("%1: файл %2 не записан, возможно, диск заполнен. "
                               "Прежний файл, если он был, остался как был.\n%3")
                    .arg(what, shownPath(path), file.errorString()));
  return true;
}

bool GraphPicture::write(const QString& path, Format format, QSize size) {
  error_.clear();
  size = size.boundedTo(QSize(MaxSide, MaxSide)).expandedTo(QSize(1, 1));
  return format == Format::Svg ? writeSvg(path, size) : writePng(path, size);
}

bool GraphPicture::writePng(const QString& path, QSize size) {
  const QString what = QStringLiteral("График не сохранён");
  QImage image(size, QImage::Format_RGB32);
  if (image.isNull())
    return fail(QStringLiteral("%1: для рисунка %2 × %3 не хватает памяти.")
                    .arg(what)
                    .arg(size.width())
                    .arg(size.height()));
  // The window's resolution, so its font comes out the same number of pixels high.
  image.setDotsPerMeterX(qRound(view_.logicalDpiX() / 0.0254));
  image.setDotsPerMeterY(qRound(view_.logicalDpiY() / 0.0254));
  {
    QPainter painter(&image);
    view_.paintGraph(painter, QRect(QPoint(0, 0), size));
  }
  return saveThrough(path, what, [&image](QIODevice& file) { return image.save(&file, "PNG"); });
}

bool GraphPicture::writeSvg(const QString& path, QSize size) {
  return saveThrough(path, QStringLiteral("График не сохранён"), [&](QIODevice& file) {
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    // 96 to the inch is what a browser takes a pixel for, so the picture opens
    // at the size asked for; the font is sized for it as the window sizes its own.
    svg.setResolution(96);
    svg.setTitle(title_);
    svg.setDescription(QStringLiteral("Зерновой состав"));
    QPainter painter;
    if (!painter.begin(&svg))
      return false;
    view_.paintGraph(painter, QRect(QPoint(0, 0), size));
    return painter.end();
  });
}

void GraphPicture::paintPage(QPainter& painter, QSize page) {
  // The picture the window shows, enlarged rather than laid out anew, so the
  // page reads as the window does.
  const QSize shown = view_.contentsRect().size().expandedTo(QSize(1, 1));
  const double scale = std::min(static_cast<double>(page.width()) / shown.width(),
                                static_cast<double>(page.height()) / shown.height());
  painter.scale(scale, scale);
  view_.paintGraph(painter, QRect(QPoint(0, 0), shown));
}

bool GraphPicture::print(QPrinter& printer) {
  error_.clear();
  if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
    return writePdf(printer);
  const QString printerName = printer.printerName().isEmpty()
                                  ? QString()
                                  : QStringLiteral(" «%1»").arg(printer.printerName());
  QPainter painter;
  if (!painter.begin(&printer))
    return fail(
        QStringLiteral("График не напечатан: принтер%1 не принял задание.").arg(printerName));
  paintPage(painter, QSize(printer.width(), printer.height()));
  if (!painter.end() || printer.printerState() == QPrinter::Error)
    return fail(
        QStringLiteral("График не напечатан: задание для принтера%1 прервалось.").arg(printerName));
  return true;
}

bool GraphPicture::writePdf(QPrinter& printer) {
  // The printer's own PDF output writes straight into the file; a writer on
  // a file saved beside it keeps the page the dialog set up and leaves no half.
  return saveThrough(printer.outputFileName(), QStringLiteral("График не напечатан в файл"),
                     [&](QIODevice& file) {
                       QPdfWriter pdf(&file);
                       pdf.setPdfVersion(printer.pdfVersion());
                       pdf.setResolution(printer.resolution());
                       pdf.setPageLayout(printer.pageLayout());
                       pdf.setTitle(printer.docName());
                       pdf.setCreator(printer.creator());
                       QPainter painter;
                       if (!painter.begin(&pdf))
                         return false;
                       paintPage(painter, QSize(pdf.width(), pdf.height()));
                       return painter.end();
                     });
}
