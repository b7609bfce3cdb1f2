#include "database/DatabaseSync.h"

#include "database/DatabaseWatch.h"
#include "ConnectionString.h"
#include "Cp1251.h"
#include "DatabaseError.h"
#include "DocumentState.h"
#include "ImageLoad.h"
#include "platform/MessageBox.h"
#include "platform/ModalSeam.h"
#include "Storages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>

namespace {

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }
QString fromModel(const std::string& bytes) { return fromUtf8(utf8FromCp1251(bytes)); }

} // namespace

DatabaseSync::DatabaseSync(Libraries& libraries, DatabaseSource::Opened opened,
                           QString journalPath, QWidget* parent)
    : libraries_(libraries), connection_(std::move(opened.connection)),
      writer_(std::move(opened.database)), writable_(opened.writable),
      journal_(QFile::encodeName(journalPath).toStdString()), parent_(parent) {
  for (const LibraryKind kind : AllKinds)
    for (const LibraryRow& row : opened.image.of(kind).rows)
      known_[{kind, row.id}] = {row.revision, row.record};
  for (const LibraryKind kind : AllKinds)
    if (Storage* storage = storageOf(kind))
      watches_.push_back(std::make_unique<DatabaseWatch>(*this, kind, *storage));
  sendTimer_.setSingleShot(true);
  sendTimer_.setInterval(SendDelayMs);
  connect(&sendTimer_, &QTimer::timeout, this, [this] { sendNow(); });
  reconnectTimer_.setInterval(ReconnectMs);
  connect(&reconnectTimer_, &QTimer::timeout, this, &DatabaseSync::reconnect);
  retryTimer_.setSingleShot(true);
  connect(&retryTimer_, &QTimer::timeout, this, [this] { sendNow(); });
  listen();
  setLine(sayWhere());
  replayJournal();
}

DatabaseSync::~DatabaseSync() { detach(); }

void DatabaseSync::detach() {
  sendTimer_.stop();
  reconnectTimer_.stop();
  retryTimer_.stop();
  for (const auto& watch : watches_)
    watch->detach();
  watches_.clear();
}

QString DatabaseSync::journalPathFor(const std::string& connection) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  QDir().mkpath(folder);
  // One journal a database: the edits of one are never sent to another.
  const QByteArray key = QCryptographicHash::hash(QByteArray::fromStdString(shownConnection(connection)),
                                                  QCryptographicHash::Sha1)
                             .toHex()
                             .left(16);
  return folder + QStringLiteral("/journal-") + QString::fromLatin1(key);
}

Storage* DatabaseSync::storageOf(LibraryKind kind) const {
  switch (kind) {
  case LibraryKind::Materials:
    return libraries_.materials();
  case LibraryKind::Norms:
    return libraries_.norms();
  case LibraryKind::Receipts:
    break;
  }
  return libraries_.receipts();
}

Document* DatabaseSync::documentOf(const Key& key) const {
  Storage* storage = storageOf(key.first);
  return storage ? storage->lookup(key.second).get() : nullptr;
}

QString DatabaseSync::sayWhere() const {
  const QString where = QStringLiteral("Библиотеки на сервере: %1").arg(fromUtf8(shownConnection(connection_)));
  if (!writable_)
    return where + QStringLiteral(" — только для чтения: изменять библиотеки роли не дано.");
  return where;
}

void DatabaseSync::setLine(const QString& line, const QString& detail) {
  if (line == line_ && detail == detail_)
    return;
  line_ = line;
  detail_ = detail;
  emit lineChanged(line_, detail_);
}

void DatabaseSync::edited(LibraryKind kind, const std::string& id) {
  if (applying_)
    return;
  const Key key{kind, id};
  if (!base_.count(key)) {
    const auto known = known_.find(key);
    base_[key] = known == known_.end() ? 0 : known->second.revision;
    order_.push_back(key);
  }
  if (!sendTimer_.isActive())
    sendTimer_.start();
}

void DatabaseSync::removed(LibraryKind kind, const std::string& id) {
  // A removal this sync did (heard from another, or already done on the
  // server) leaves nothing to send; any other goes as an edit whose
  // document is gone.
  if (applying_ || !known_.count({kind, id}))
    return;
  edited(kind, id);
}

std::vector<LibraryDatabase::Change> DatabaseSync::changesToSend(std::vector<Key>& sent) {
  std::vector<LibraryDatabase::Change> changes;
  for (const Key& key : order_) {
    Document* document = documentOf(key);
    if (!document)
      continue; // removals go one by one, with their check (sendOnce)
    std::string record = recordOf(*storageOf(key.first), *document);
    const auto known = known_.find(key);
    if (known != known_.end() && known->second.record == record)
      continue;
    sent.push_back(key);
    changes.push_back({key.first, key.second, document->name(), std::move(record), base_[key],
                       namesOf(*document)});
  }
  return changes;
}

bool DatabaseSync::sendOnce() {
  std::vector<Key> sent;
  std::vector<LibraryDatabase::Change> changes = changesToSend(sent);
  // An edit taken back before its send leaves nothing for the server.
  const std::vector<std::int64_t> revisions =
      changes.empty() ? std::vector<std::int64_t>() : writer_->update(changes);
  for (std::size_t i = 0; i < sent.size(); ++i)
    known_[sent[i]] = {revisions[i], std::move(changes[i].record)};
  // What is gone here goes there too; a receipt on the server that still
  // names a material leaves it there.
  for (const Key& key : order_)
    if (!documentOf(key) && known_.count(key)) {
      try {
        writer_->remove(key.first, key.second, base_[key]);
      } catch (const DatabaseError& error) {
        if (error.kind == DatabaseError::Kind::Lost)
          throw;
        MessageBox::warning(parent_, QStringLiteral("Внимание!"), QString::fromUtf8(error.what()));
      }
      known_.erase(key);
    }
  order_.clear();
  base_.clear();
  return true;
}

bool DatabaseSync::sendNow() {
  sendTimer_.stop();
  if (order_.empty())
    return true;
  if (!writable_) {
    putBack();
    return true; // nothing waits: what was read is shown again
  }
  if (!writer_) {
    writeJournal();
    return false;
  }
  // A conflict's question runs an event loop, where the timer may fire
  // again: what is edited meanwhile goes once this send is done.
  if (sending_) {
    sendTimer_.start();
    return false;
  }
  sending_ = true;
  const bool sent = sendSettlingConflicts();
  sending_ = false;
  return sent;
}

bool DatabaseSync::sendSettlingConflicts() {
  // Each conflict settled takes one document out of the way; the rest are sent again.
  for (std::size_t tries = order_.size() + 1; tries > 0; --tries) {
    try {
      sendOnce();
      journal_.clear();
      retryMs_ = 0;
      setLine(sayWhere()); // a refusal said before is over
      return true;
    } catch (const DatabaseError& error) {
      if (error.kind == DatabaseError::Kind::Conflict && error.conflicting) {
        if (!alreadyThere(*error.conflicting))
          settleConflict(error);
        continue;
      }
      if (error.kind == DatabaseError::Kind::Lost || error.kind == DatabaseError::Kind::Refused) {
        lost(error);
        return false;
      }
      if (error.kind == DatabaseError::Kind::NamedGone && sendAgain(error.missing))
        continue;
      refused(error);
      return false;
    }
  }
  return order_.empty();
}

bool DatabaseSync::sendAgain(const std::string& id) {
  // Another copy deleted what a receipt here names, as no receipt there named
  // it yet: it goes back as new, with the receipt.
  for (const LibraryKind kind : {LibraryKind::Materials, LibraryKind::Norms}) {
    const Key key{kind, id};
    if (!documentOf(key))
      continue;
    known_.erase(key);
    if (!base_.count(key))
      order_.insert(order_.begin(), key);
    base_[key] = 0;
    return true;
  }
  return false;
}

bool DatabaseSync::alreadyThere(const DatabaseError::Conflicting& who) {
  // A commit whose answer the broken connection took with it: the row holds
  // this copy's own record, and nobody else's change is in the way.
  const Key key{static_cast<LibraryKind>(who.kind), who.id};
  Document* document = documentOf(key);
  const std::optional<LibraryRow> row = writer_->readRow(key.first, key.second);
  if (!document || !row)
    return false;
  std::string record = recordOf(*storageOf(key.first), *document);
  if (row->record != record)
    return false;
  known_[key] = {row->revision, std::move(record)};
  order_.erase(std::remove(order_.begin(), order_.end(), key), order_.end());
  base_.erase(key);
  return true;
}

void DatabaseSync::putBack() {
  // A role that may only read sees the database as it is: an edit goes back
  // to what was read, a new document goes again.
  const std::vector<Key> edited = std::exchange(order_, {});
  base_.clear();
  for (const Key& key : edited) {
    const auto known = known_.find(key);
    if (known == known_.end())
      applyRemoval(key);
    else if (documentOf(key))
      applyRow(key.first, {key.second, known->second.record, known->second.revision});
  }
  if (!toldReadOnly_) {
    toldReadOnly_ = true;
    MessageBox::warning(parent_, QStringLiteral("Внимание!"),
                        sayWhere() + QStringLiteral("\n\nИзменение возвращено: роли ") +
                            fromUtf8(writer_ ? writer_->connection().user() : std::string()) +
                            QStringLiteral(" не дано право изменять библиотеки."));
  }
}

void DatabaseSync::settleConflict(const DatabaseError& error) {
  const DatabaseError::Conflicting& who = *error.conflicting;
  const Key key{static_cast<LibraryKind>(who.kind), who.id};
  Document* document = documentOf(key);
  const QString name = document ? fromModel(document->name()) : fromModel(who.id);
  const bool gone = who.changedBy.empty();
  const QString what =
      gone ? QStringLiteral("Документ «%1» удалён из базы другим пользователем, пока вы его "
                            "изменяли.")
                 .arg(name)
           : QStringLiteral("Документ «%1» изменил в базе другой пользователь: %2, %3, пока вы "
                            "его изменяли.")
                 .arg(name, fromUtf8(who.changedBy), fromUtf8(who.changedAt));
  QMessageBox box(QMessageBox::Question, QStringLiteral("Документ изменён другим пользователем"),
                  what + QStringLiteral("\n\nЧто сохранить?"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Save, parent_);
  box.setTextFormat(Qt::PlainText);
  box.button(QMessageBox::Yes)->setText(QStringLiteral("Взять их версию"));
  box.button(QMessageBox::No)->setText(QStringLiteral("Оставить мою"));
  box.button(QMessageBox::Save)->setText(QStringLiteral("Мою как копию"));
  // Nothing typed is lost by the default.
  box.setDefaultButton(QMessageBox::Save);
  const int answer = Modal::run(box);
  if (answer == QMessageBox::No) {
    base_[key] = who.revision; // written over theirs (0: put back as new)
    return;
  }
  if (answer != QMessageBox::Yes)
    keepAsCopy(key);
  takeTheirs(key);
}

void DatabaseSync::keepAsCopy(const Key& key) {
  Storage* storage = storageOf(key.first);
  Document* mine = documentOf(key);
  if (!storage || !mine)
    return;
  const DocumentState state = captureState(*mine);
  const std::string id = storage->create(mine->name() + cp1251(" (копия)"));
  if (const DocRef copy = storage->lookup(id))
    restoreState(*copy.get(), state);
}

void DatabaseSync::takeTheirs(const Key& key) {
  order_.erase(std::remove(order_.begin(), order_.end(), key), order_.end());
  base_.erase(key);
  const std::optional<LibraryRow> row = writer_->readRow(key.first, key.second);
  if (row)
    applyRow(key.first, *row);
  else
    applyRemoval(key);
}

void DatabaseSync::applyRow(LibraryKind kind, const LibraryRow& row) {
  Storage* storage = storageOf(kind);
  if (!storage)
    return;
  std::string name;
  const DocumentState state =
      stateOfRecord(kind, row.record, {libraries_.materials(), libraries_.norms()}, name);
  DocRef document;
  {
    const QScopedValueRollback<bool> applying(applying_, true);
    document = storage->lookup(row.id);
    if (!document)
      document = storage->restore(row.id, name);
    else if (document->name() != name)
      storage->rename(row.id, name);
    restoreState(*document.get(), state);
  }
  // What this copy would write for it now, so that nothing is sent back; a
  // record that names what is not here yet is read again once it may be.
  std::string mine = recordOf(*storage, *document.get());
  if (mine != row.record)
    short_.insert({kind, row.id});
  known_[{kind, row.id}] = {row.revision, std::move(mine)};
  emit changedElsewhere(storage, row.id);
}

void DatabaseSync::applyRemoval(const Key& key) {
  known_.erase(key);
  base_.erase(key);
  Storage* storage = storageOf(key.first);
  const DocRef document = storage ? storage->lookup(key.second) : DocRef();
  if (!document)
    return;
  emit changedElsewhere(storage, key.second);
  // A document a receipt here names stays, and goes back as new.
  if (document->useCount() > 0) {
    sendAgain(key.second);
    if (!sendTimer_.isActive())
      sendTimer_.start();
    return;
  }
  const QScopedValueRollback<bool> applying(applying_, true);
  storage->remove(key.second);
}

bool DatabaseSync::removeOnServer(LibraryKind kind, const std::string& id, QString& why) {
  const Key key{kind, id};
  const auto known = known_.find(key);
  if (known == known_.end())
    return true; // never sent: nothing there to remove
  if (!writable_) {
    why = sayWhere();
    return false;
  }
  if (!writer_) {
    if (kind == LibraryKind::Receipts)
      return true; // sent with the rest when the server is back
    why = QStringLiteral("Нет связи с базой: удалить материал или ГОСТ можно, только когда "
                         "связь есть, так как база проверяет, не используется ли он.");
    return false;
  }
  try {
    sendNow(); // a pending edit of it first, so its revision is the server's
    if (!writer_) {
      why = line_;
      return false;
    }
    writer_->remove(kind, id, known_.count(key) ? known_[key].revision : 0);
  } catch (const DatabaseError& error) {
    if (error.kind == DatabaseError::Kind::Lost)
      lost(error);
    why = QString::fromUtf8(error.what());
    return false;
  }
  known_.erase(key);
  return true;
}

bool DatabaseSync::waitsToBeSent(const Key& key) {
  if (!base_.count(key))
    return false;
  // An edit taken back before it was sent leaves nothing to send.
  Document* document = documentOf(key);
  const auto known = known_.find(key);
  if (document && known != known_.end() &&
      recordOf(*storageOf(key.first), *document) == known->second.record) {
    order_.erase(std::remove(order_.begin(), order_.end(), key), order_.end());
    base_.erase(key);
    return false;
  }
  return true;
}

void DatabaseSync::listen() {
  notifier_.reset();
  listener_.reset();
  listener_ = std::make_unique<LibraryDatabase>(connection_);
  listener_->listenForChanges();
  watchListener();
}

void DatabaseSync::watchListener() {
  notifier_ = std::make_unique<QSocketNotifier>(listener_->connection().socket(),
                                                QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &DatabaseSync::heard);
}

void DatabaseSync::heard() {
  if (!listener_)
    return;
  try {
    for (const LibraryDatabase::Changed& changed : listener_->changes()) {
      const Key key{changed.kind, changed.id};
      // An edit waiting here meets the other's at its commit, as a conflict.
      if (waitsToBeSent(key))
        continue;
      const std::optional<LibraryRow> row = listener_->readRow(changed.kind, changed.id);
      const auto known = known_.find(key);
      if (!row) {
        if (known != known_.end())
          applyRemoval(key);
      } else if (known == known_.end() || row->revision > known->second.revision) {
        applyRow(changed.kind, *row);
      }
    }
    readAgainWhatWasShort();
  } catch (const DatabaseError& error) {
    lost(error);
  }
}

void DatabaseSync::readAgainWhatWasShort() {
  // A receipt whose material was not here yet when it was set: the material
  // has come since, in the order its copy wrote them.
  const std::set<Key> again = std::exchange(short_, {});
  for (const Key& key : again)
    if (!base_.count(key))
      if (const std::optional<LibraryRow> row = listener_->readRow(key.first, key.second))
        applyRow(key.first, *row);
}

void DatabaseSync::lost(const DatabaseError& error) {
  writer_.reset();
  notifier_.reset();
  listener_.reset();
  setLine(QStringLiteral("Нет связи с базой: изменения сохраняются и будут отправлены, когда "
                         "она вернётся."),
          QString::fromUtf8(error.what()));
  writeJournal();
  reconnectTimer_.start();
}

void DatabaseSync::refused(const DatabaseError& error) {
  // Refused for a reason of the server's (a trigger, a full disk, a right
  // taken away): tried again on its own, each wait longer, until it goes.
  retryMs_ = retryMs_ == 0 ? RetryFirstMs : std::min(2 * retryMs_, RetryMostMs);
  retryTimer_.start(retryMs_);
  setLine(sayWhere() + QStringLiteral(" Изменения не записаны: сервер отказал; новая попытка "
                                      "через %1 с.")
                           .arg(retryMs_ / 1000),
          QString::fromUtf8(error.what()));
}

void DatabaseSync::reconnect() {
  if (connecting_)
    return;
  connecting_ = true;
  auto promise = std::make_shared<QPromise<std::shared_ptr<Connections>>>();
  QFuture<std::shared_ptr<Connections>> future = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start([promise, connection = connection_] {
    promise->addResult(connectTo(connection));
    promise->finish();
  });
  // Not called once this sync is gone.
  future.then(this, [this](QFuture<std::shared_ptr<Connections>> done) {
    connecting_ = false;
    reconnected(done.result());
  });
}

std::shared_ptr<DatabaseSync::Connections> DatabaseSync::connectTo(const std::string& connection) {
  // An exception leaving a pool's thread would end the process.
  try {
    auto made = std::make_shared<Connections>();
    made->writer = std::make_unique<LibraryDatabase>(connection);
    made->listener = std::make_unique<LibraryDatabase>(connection);
    made->listener->listenForChanges();
    return made;
  } catch (...) {
    return nullptr;
  }
}

void DatabaseSync::reconnected(std::shared_ptr<Connections> made) {
  // None: tried again on the next tick. A detached sync takes nothing.
  if (!made || watches_.empty() || writer_)
    return;
  writer_ = std::move(made->writer);
  listener_ = std::move(made->listener);
  watchListener();
  reconnectTimer_.stop();
  setLine(sayWhere());
  try {
    catchUp();
  } catch (const DatabaseError& error) {
    lost(error);
    return;
  }
  sendNow();
}

void DatabaseSync::catchUp() {
  // What others wrote while this copy heard nothing.
  const DatabaseImage image = writer_->read();
  for (const LibraryKind kind : AllKinds) {
    const LibraryRows& rows = image.of(kind);
    for (const LibraryRow& row : rows.rows) {
      const Key key{kind, row.id};
      const auto known = known_.find(key);
      if (!base_.count(key) && (known == known_.end() || row.revision > known->second.revision))
        applyRow(kind, row);
    }
    std::vector<Key> gone;
    for (const auto& [key, known] : known_)
      if (key.first == kind && !rows.find(key.second) && !base_.count(key))
        gone.push_back(key);
    for (const Key& key : gone)
      applyRemoval(key);
  }
}

void DatabaseSync::writeJournal() {
  // The whole list of what waits, each with what it is now: a later start
  // applies and sends it, under the same revision rule. Replaced whole, so
  // a crash in the middle leaves the journal as it was.
  std::vector<ChangeJournal::Entry> entries;
  for (const Key& key : order_) {
    Document* document = documentOf(key);
    ChangeJournal::Entry& entry = entries.emplace_back();
    entry.op = document ? ChangeJournal::Entry::Op::Update : ChangeJournal::Entry::Op::Remove;
    entry.change = {key.first, key.second, document ? document->name() : std::string(),
                    document ? recordOf(*storageOf(key.first), *document) : std::string(),
                    base_[key]};
  }
  try {
    journal_.rewrite(entries);
  } catch (const std::exception& error) {
    setLine(line_ + QStringLiteral(" Журнал изменений не записан!"),
            QString::fromUtf8(error.what()));
  }
}

void DatabaseSync::replayJournal() {
  const std::vector<ChangeJournal::Entry> entries = journal_.read();
  for (const ChangeJournal::Entry& entry : entries) {
    const Key key{entry.change.kind, entry.change.id};
    if (entry.op == ChangeJournal::Entry::Op::Update) {
      applyRow(key.first, {entry.change.id, entry.change.record, 0});
      known_[key].revision = entry.change.revision;
      known_[key].record.clear(); // so that it is sent
    } else {
      applyRemoval(key);
      known_[key] = {entry.change.revision, {}};
    }
    edited(key.first, key.second);
  }
  if (!entries.empty())
    sendNow();
}
