// Writes the program's drawn icon as PNG files for the desktop entry, so the
// menu shows the same picture as the window.
#include "platform/DrawnIcons.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: korvell_icon <hicolor folder>\n");
    return 2;
  }
  const QIcon icon = drawnIcon(DrawnIcon::Application);
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const QString folder =
        QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
    if (!QDir().mkpath(folder) ||
        !icon.pixmap(size, size).save(folder + QStringLiteral("/korvell.png"))) {
      std::fprintf(stderr, "can't write the icon into %s\n", qPrintable(folder));
      return 1;
    }
  }
  return 0;
}
