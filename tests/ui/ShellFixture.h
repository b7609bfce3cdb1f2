#pragma once

// What the shell tests share: a temporary program folder with libraries
// written through the model, settings kept out of the user's, and a started
// program whose message boxes never wait for anyone.

#include "documents/SieveSeriesDialog.h"
#include "shell/KorvellApp.h"
#include "shell/MainWindow.h"
#include "Cp1251.h"
#include "library/FolderPanel.h"
#include "Libraries.h"
#include "platform/MessageBox.h"
#include "platform/ModalSeam.h"
#include "Storages.h"
#include "library/LibraryTree.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace shell {

// Settings of the tests land in a folder of their own, empty at each start.
inline void isolateSettings(const QString& folder) {
  QStandardPaths::setTestModeEnabled(true);
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
  QCoreApplication::setOrganizationName(QString::fromLatin1(KorvellApp::OrganisationName));
  QCoreApplication::setApplicationName(QString::fromLatin1(KorvellApp::ApplicationName));
  QSettings().clear();
}

struct Storages {
  MaterialStorage& materials;
  NormStorage& norms;
  ReceiptStorage& receipts;
};

// Writes the three library files of folder through the program's own load and
// save, as a run of the program would leave them.
inline void writeLibraries(const QString& folder, const std::function<void(Storages&)>& fill) {
  ::Libraries libraries;
  libraries.load(QFile::encodeName(folder + "/").toStdString(), {nullptr, nullptr, nullptr});
  Storages storages{*MaterialStorage::instance(), *NormStorage::instance(),
                    *ReceiptStorage::instance()};
  fill(storages);
  libraries.saveAndClose();
}

// A new document of the storage's kind with a name given in UTF-8; answers its id.
inline std::string make(Storage& storage, const char* utf8Name) {
  return storage.create(cp1251(utf8Name));
}

// Three materials, a norm and a receipt in folder's libraries: enough to see
// a save, a load or its progress in the files and the trees.
inline void writeSampleLibraries(const QString& folder) {
  writeLibraries(folder, [](Storages& l) {
    make(l.materials, "Щебень 5-20");
    make(l.materials, "Аглопорит");
    make(l.materials, "Песок");
    make(l.norms, "ГОСТ 9128-2013 тип А");
    make(l.receipts, "Смесь А");
  });
}

inline bool waitFor(const std::function<bool()>& condition, int milliseconds = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > milliseconds)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The program started on folder, its window active and its libraries read.
inline std::unique_ptr<KorvellApp> startProgram(const QString& folder) {
  Modal::setScripted(true);
  auto application = std::make_unique<KorvellApp>(folder);
  application->start();
  MainWindow* frame = application->mainWindow();
  frame->activateWindow();
  if (!QTest::qWaitForWindowActive(frame) || !waitFor([&] { return application->hasLibraries(); }))
    return nullptr;
  return application;
}

// The next count new norms each ask for their series; answered with what the
// dialog offers, as a user who presses Enter does, they are made on the default.
inline void newNormsOnDefaultSeries(int count = 1) {
  for (int i = 0; i < count; ++i)
    Modal::answerNext<SieveSeriesDialog>([](SieveSeriesDialog& dialog) {
      dialog.okButton()->click();
    });
}

// The next message box is shown for real, handed to look from inside its own
// event loop and then answered with press. For what only the box itself
// shows (its text format, the cursor over it).
inline void showNextBox(QMessageBox::StandardButton press, std::function<void(QMessageBox&)> look) {
  Modal::answerNext<QMessageBox>(
      [press, look](QMessageBox& box) {
        look(box);
        box.button(press)->click();
      },
      Modal::Show::Visible);
}

inline QStringList itemTexts(const LibraryTree* tree) {
  QStringList texts;
  for (int i = 0; i < tree->shownCount(); ++i)
    texts << tree->model()->index(i, 0).data().toString();
  return texts;
}

// Shows the kind's tree with the keyboard in it and the document of id current,
// as a user who clicks it there leaves it.
inline void selectInTree(MainWindow* window, DocumentKind kind, const std::string& id) {
  LibraryTree* tree = window->folderPanel()->tree(kind);
  window->folderPanel()->showTree(tree);
  tree->setFocus();
  tree->setCurrentIndex(tree->indexById(id));
}

inline QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace shell
