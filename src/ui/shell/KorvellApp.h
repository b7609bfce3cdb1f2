#pragma once

#include "platform/DocumentKind.h"
#include "platform/ProgramSettings.h"
#include "platform/WindowServices.h"
#include "Libraries.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

class DatabaseSync;
class LibraryLoader;
class MainWindow;
class QCoreApplication;
class QUndoStack;

// The program itself over Qt's application object: the main window, the
// libraries from the deferred load to the exit, the folder panel's selection
// and the document commands.
//
// The library session (load, save, exit) is in KorvellApp.cpp, the library
// actions (open, rename, delete, import, export, what-if) in KorvellAppActions.cpp.
class KorvellApp : public QObject {
  Q_OBJECT

public:
  // The libraries live in the executable's folder; tests give another one here.
  explicit KorvellApp(const QString& programFolder = QString());
  ~KorvellApp() override;

  // Qt's own texts (standard buttons and the like) in Russian; answers whether found.
  static bool installTranslations(QCoreApplication& qtApplication);
  // The settings store of the program.
  static constexpr const char* OrganisationName = ProgramSettings::OrganisationName;
  static constexpr const char* ApplicationName = ProgramSettings::ApplicationName;

  // Creates and shows the main window; the libraries load on a queued call,
  // their files locked first and then read on a worker (LibraryLoader), so
  // the window is up and answers while they are read.
  void start();
  // From the start of the load until its libraries are in the trees: no
  // command acts on libraries meanwhile, and an exit drops what was read
  // without saving it, which leaves every file as it was.
  bool isLoading() const;
  // Documents read so far by a load that is running.
  std::uint64_t documentsLoaded() const;
  // Ends the program through its normal exit (a signal from the system, say),
  // closing any box or menu that is open first.
  void requestExit();
  // Saves the libraries for the exit, asking again while a save fails. False
  // when the user chose to stay in the program.
  bool saveLibraries();
  // The folder of the running executable, as bytes ending in a separator;
  // empty when the system cannot tell.
  static std::string executableFolder();

  // The libraries on a server in place of the program folder's files (a libpq
  // connection string, as --database gives it); empty: KORVELL_DATABASE, the
  // one remembered, else the files. Set before start().
  void setDatabase(const QString& connection) { databaseGiven_ = connection; }
  // "Библиотеки на сервере...": asks for a connection string (empty for the
  // files), remembers it and reopens the libraries from there.
  void chooseDatabase();
  // What keeps the server and the window the same; none on the files.
  DatabaseSync* databaseSync() const { return sync_.get(); }
  // On a database whose role may only read: nothing is edited in the window.
  bool librariesReadOnly() const { return services_.readOnly; }

  MainWindow* mainWindow() const { return mainWindow_.get(); }
  // With a trailing separator; empty until the libraries are loaded.
  const QString& programFolder() const { return programFolder_; }
  bool hasLibraries() const { return libraries_.exists(); }
  // The library of a kind, or none before the load, after the close, for
  // KindNone, and for a library whose file could not be read.
  Storage* storage(DocumentKind kind) const;

  DocumentKind selectedKind() const { return selectedKind_; }
  const std::string& selectedId() const { return selectedId_; }
  bool hasSelection() const { return selectedKind_ != KindNone && !selectedId_.empty(); }

  // What Rename, Delete and the document's export act on: the tree's selection
  // while the folder panel has the keyboard, else the active window's document.
  struct DocumentTarget {
    DocumentKind kind = KindNone;
    std::string id;
  };
  DocumentTarget documentTarget() const;
  bool hasDocumentTarget() const { return !documentTarget().id.empty(); }

  // Brings the document's window forward or opens one; an empty id makes a new
  // document, a norm on the series the user chooses (newNorm).
  void openDocument(DocumentKind kind, const std::string& id);

  // The commands the application handles, reached through the command table.
  template <DocumentKind Kind>
  void newDocument() {
    openDocument(Kind, std::string());
  }
  bool canCreateDocument() const { return !isLoading(); }
  void openSelected();
  void renameDocument();
  void deleteDocument();
  void showAbout();
  // Tables in and out (DocumentExchange.h): materials imported into their
  // library; the open tab's library or the document target exported as CSV.
  void importMaterials();
  bool canImportMaterials() const;
  void addStandardNorms();
  bool canAddStandardNorms() const;
  void exportLibrary();
  bool canExportLibrary() const;
  void exportDocument();
  // A material's new price or grading tried on copies of its receipts: the
  // material selected in the tree, else the active material window's.
  void whatIf();
  bool canWhatIf() const;
  // The receipt selected in the tree, else every receipt, re-optimised on copies.
  void reoptimizeReceipts();
  bool hasReceipts() const { return libraries_.receiptsLoaded(); }
  // Two to four receipts chosen, then shown side by side; the selected one starts chosen.
  void compareReceipts();
  bool canCompareReceipts() const;

  // The program's one history behind Undo and Redo, in the order things were
  // done in any window, panel or dialog (EditSteps.h). It lasts while the
  // libraries are loaded.
  QUndoStack* history() const { return history_; }
  // What the windows and dialogs the program opens work with (WindowServices.h).
  const WindowServices& services() const { return services_; }

signals:
  void selectionChanged();
  void librariesLoaded();
  void librariesClosed();

private:
  void loadLibraries();
  // The branch of the load for a database (KorvellAppDatabase.cpp): false,
  // said in a box, when it cannot be used; the program then reads its files.
  bool loadFromDatabase(const QString& connection);
  // The exit's save on a server: what waits is sent, or kept in the journal.
  bool sendToDatabase();
  // The loader's libraries taken over on the window's thread, then what the
  // user must hear of the load: errors, losses, the first start's offer.
  void finishLoad();
  void closeLibraries();
  // Asks for the new norm's series, the default offered so that Enter keeps
  // it; the norm is made on the one chosen, as one step of the history that
  // undone takes it out whole, and opened. Cancel makes none.
  void newNorm();
  void setSelection(DocumentKind kind, const std::string& id);

  QUndoStack* history_;
  QString folderGiven_;
  QString databaseGiven_;
  bool databaseChosen_ = false; // by the command, over the environment
  std::unique_ptr<DatabaseSync> sync_;
  QString programFolder_;
  Libraries libraries_;
  LibraryLoader* loader_;
  bool firstStart_ = false;
  WindowServices services_;
  std::unique_ptr<MainWindow> mainWindow_;
  DocumentKind selectedKind_ = KindNone;
  std::string selectedId_;
};
