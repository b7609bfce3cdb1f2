#pragma once

#include <QSize>
#include <QString>

#include <functional>

class GraphView;
class QIODevice;
class QPainter;
class QPrinter;

// The graph of one window as a picture file or on paper, drawn by the paint
// the window itself uses, from the document as it is at that moment.
class GraphPicture {
public:
  enum class Format { Png, Svg };
  // The largest side of a picture, so a slip of the keyboard cannot ask for gigabytes.
  static constexpr int MaxSide = 8000;

  // title names the picture inside an SVG file.
  GraphPicture(GraphView& view, const QString& title) : view_(view), title_(title) {}

  // The format a name's suffix stands for, PNG when it names neither.
  static Format formatOf(const QString& path);
  static QString suffixOf(Format format);

  // Writes the graph at size into path. The picture is written beside it and
  // renamed into place, so a write that fails leaves no file, or the file
  // that was there. False with errorString() set when it fails.
  bool write(const QString& path, Format format, QSize size);
  // The window's picture on one page, enlarged to the page's width or height.
  // A printer that prints into a PDF file gets it the same way as a picture.
  bool print(QPrinter& printer);

  // The failure in words for the user, with the system's reason when it gave one.
  QString errorString() const { return error_; }

private:
  bool writePng(const QString& path, QSize size);
  bool writeSvg(const QString& path, QSize size);
  bool writePdf(QPrinter& printer);
  bool saveThrough(const QString& path, const QString& what,
                   const std::function<bool(QIODevice&)>& encode);
  void paintPage(QPainter& painter, QSize page);
  bool fail(const QString& text);

  GraphView& view_;
  QString title_;
  QString error_;
};
