#pragma once

// The offscreen platform's one screen is 800 × 600 unless told otherwise. A
// test of what a large screen gives room for calls useOffscreenScreen from
// its initMain(), before the application exists: the platform then reads a
// screen of the size asked from a file it is pointed to.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryFile>
#include <QtGlobal>

inline void useOffscreenScreen(int width, int height) {
  if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
    return;
  // Kept until the program ends; the platform reads it when the application starts.
  static QTemporaryFile file;
  if (!file.open())
    return;
  file.write(QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": %1,)"
                            R"( "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                 .arg(width)
                 .arg(height)
                 .toUtf8());
  file.flush();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(file.fileName()));
}
