#pragma once

#include "ChangeJournal.h"
#include "DatabaseError.h"
#include "database/DatabaseSource.h"
#include "platform/DocumentKind.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Document;
class QSocketNotifier;
class QWidget;
class Storage;
class DatabaseWatch;

// Keeps a database's libraries and the window's documents the same while the
// program runs on a server. Every edit (a setter, a rename, a new document,
// a delete undone) is sent within a second, the edits of one moment in one
// transaction, each only over the revision it was made on; when another copy
// wrote first the user chooses what to keep. What other copies write is
// heard (LISTEN) and applied through the same setters, so open windows
// follow. While the server is gone the edits wait in memory and in a journal
// file of the user's, and are sent, in order, once it is back.
class DatabaseSync : public QObject {
  Q_OBJECT

public:
  // The libraries were just loaded from opened; journalPath is this
  // database's journal (edits a run before could not send are applied and
  // sent now). Boxes go over parent.
  DatabaseSync(Libraries& libraries, DatabaseSource::Opened opened, QString journalPath,
               QWidget* parent);
  ~DatabaseSync() override;

  // Lets go of the documents: done before the libraries close.
  void detach();

  // Deletes the document on the server first, with the receipts there
  // checked: false with the reason in why when it may not go (used, changed
  // by another, no connection for a material or norm).
  bool removeOnServer(LibraryKind kind, const std::string& id, QString& why);
  // Sends what waits now; false while something is left unsent (no server).
  // For a role that may only read, every edit is put back as the database has it.
  bool sendNow();

  bool connected() const { return writer_ != nullptr; }
  bool writable() const { return writable_; }
  int waiting() const { return static_cast<int>(order_.size()); }
  // The window's line about the database: where it is, read-only, no connection.
  const QString& line() const { return line_; }
  static LibraryKind libraryOf(DocumentKind kind) {
    return kind == KindMaterial ? LibraryKind::Materials
           : kind == KindNorm   ? LibraryKind::Norms
                                : LibraryKind::Receipts;
  }
  // The journal of this connection in the user's data folder.
  static QString journalPathFor(const std::string& connection);

  // Within a second of an edit, shorter so two quick edits still go together.
  static constexpr int SendDelayMs = 300;
  static constexpr int ReconnectMs = 1000;
  // A send the server refused (not a conflict, not a lost connection) is
  // tried again after these, doubling between tries.
  static constexpr int RetryFirstMs = 1000;
  static constexpr int RetryMostMs = 60000;

signals:
  // detail: what the server or the system said, for the line's tooltip.
  void lineChanged(const QString& line, const QString& detail);
  // Another copy's change (or removal) of the document was set here: the
  // history must not take this user's old values back over it.
  void changedElsewhere(Storage* storage, const std::string& id);

private:
  friend class DatabaseWatch;
  using Key = std::pair<LibraryKind, std::string>;
  struct Known {
    std::int64_t revision = 0;
    std::string record; // as this copy last wrote or read it
  };

  void edited(LibraryKind kind, const std::string& id);
  void removed(LibraryKind kind, const std::string& id);
  Storage* storageOf(LibraryKind kind) const;
  Document* documentOf(const Key& key) const;
  std::vector<LibraryDatabase::Change> changesToSend(std::vector<Key>& sent);
  bool sendOnce();
  bool sendSettlingConflicts();
  bool alreadyThere(const DatabaseError::Conflicting& who);
  bool sendAgain(const std::string& id);
  void settleConflict(const DatabaseError& error);
  void putBack();
  void applyRow(LibraryKind kind, const LibraryRow& row);
  void applyRemoval(const Key& key);
  void takeTheirs(const Key& key);
  void keepAsCopy(const Key& key);
  bool waitsToBeSent(const Key& key);
  void heard();
  void readAgainWhatWasShort();
  void catchUp();
  void lost(const DatabaseError& error);
  void refused(const DatabaseError& error);
  // Tries a new connection on a worker, so a server that does not answer
  // (up to the connect timeout on TCP) never holds the window.
  void reconnect();
  struct Connections {
    std::unique_ptr<LibraryDatabase> writer, listener;
  };
  // On the worker: both connections, the listener listening; none when the server is not there.
  static std::shared_ptr<Connections> connectTo(const std::string& connection);
  void reconnected(std::shared_ptr<Connections> made);
  void listen();
  void watchListener();
  void writeJournal();
  void replayJournal();
  void setLine(const QString& line, const QString& detail = {});
  QString sayWhere() const;

  Libraries& libraries_;
  std::string connection_;
  std::unique_ptr<LibraryDatabase> writer_;
  std::unique_ptr<LibraryDatabase> listener_;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool writable_;
  std::map<Key, Known> known_;
  // The documents waiting to be sent, in the order first edited, with the
  // revision each edit was made over (0: a new document).
  std::vector<Key> order_;
  std::map<Key, std::int64_t> base_;
  std::vector<std::unique_ptr<DatabaseWatch>> watches_;
  // Set from a record this copy could not take whole (it names a document
  // not heard of yet): read again after the next changes heard.
  std::set<Key> short_;
  bool applying_ = false; // a change heard is being set: not an edit to send
  bool sending_ = false;  // a send is under way (its conflict's question may be open)
  bool toldReadOnly_ = false;
  bool connecting_ = false; // a reconnect is under way on a worker
  QTimer sendTimer_;
  QTimer reconnectTimer_;
  QTimer retryTimer_;
  int retryMs_ = 0; // the wait before the next try of a refused send; 0: none refused
  ChangeJournal journal_;
  QWidget* parent_;
  QString line_;
  QString detail_;
};
