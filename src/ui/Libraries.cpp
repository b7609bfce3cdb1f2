#include "Libraries.h"

#include "File.h"
#include "QtText.h"
#include "Storages.h"
#include "win32_error.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <vector>

namespace {

QString displayPath(const std::string& path) { return QFile::decodeName(path.c_str()); }

// The system's own words for a refused lock ("Resource temporarily unavailable")
// would only hide what happened, so the box says it plainly and nothing more.
QString inUseText(const QString& path) {
  return QStringLiteral("Библиотека %1 открыта другой запущенной копией программы. "
                        "В этом окне она недоступна и не будет сохранена.")
      .arg(path);
}

// The text of the error being handled, with the library it concerns named:
// the system's words alone ("Permission denied") do not say which file.
QString loadFailure(const QString& path) {
  try {
    throw;
  } catch (const win32::win32_error& error) {
    if (error.code() == EWOULDBLOCK)
      return inUseText(path);
    if (error.code() == File::NotRegularFile)
      return QStringLiteral("Библиотека %1 не является обычным файлом и не прочитана.").arg(path);
    return QStringLiteral("Библиотека %1 не прочитана.\n%2").arg(path, errorText(error));
  } catch (const std::exception& error) {
    return QStringLiteral("Библиотека %1 не прочитана.\n%2").arg(path, errorText(error));
  } catch (...) {
    return QStringLiteral("Неизвестная ошибка при чтении библиотеки %1.").arg(path);
  }
}

QString lossText(const Storage& storage) {
  const DataLoss& loss = *storage.dataLoss();
  QStringList what;
  if (loss.unreadTail)
    what << QStringLiteral("записи после первой неправильной записи не прочитаны");
  if (loss.duplicateId)
    what << QStringLiteral("найден повторяющийся идентификатор документа");
  if (loss.droppedReferences > 0)
    what << QStringLiteral("ссылок на отсутствующие материалы и ГОСТы удалено: %1")
                .arg(loss.droppedReferences);
  if (loss.damagedRecords > 0)
    what << QStringLiteral("повреждённых записей прочитано не полностью: %1")
                .arg(loss.damagedRecords);
  if (loss.droppedRecords > 0)
    what << QStringLiteral("записей со слишком длинным названием пропущено: %1")
                .arg(loss.droppedRecords);
  return QStringLiteral("Библиотека %1 прочитана не полностью (%2). "
                        "Исходный файл сохранён как %3.")
      .arg(displayPath(loss.path), what.join(QStringLiteral("; ")), displayPath(loss.backupPath));
}

} // namespace

Libraries::Libraries() = default;

Libraries::~Libraries() { close(); }

std::vector<Storage*> Libraries::all() const {
  return {materials_.get(), norms_.get(), receipts_.get()};
}

QStringList Libraries::load(const std::string& folder, const Observers& observers) {
  const auto makeEmpty = [this] {
    materials_ = std::make_unique<MaterialStorage>();
    norms_ = std::make_unique<NormStorage>();
    receipts_ = std::make_unique<ReceiptStorage>();
  };
  makeEmpty();
  const struct {
    Storage* storage;
    StorageObserver* observer;
    const char* fileName;
  } libraries[] = {{materials_.get(), observers.materials, MaterialStorage::FileName},
                   {norms_.get(), observers.norms, NormStorage::FileName},
                   {receipts_.get(), observers.receipts, ReceiptStorage::FileName}};
  QStringList errors;
  // Read against missing materials or norms, receipts would lose their
  // entries and be saved that way; leave the file as it is instead.
  const QString receiptsLeft =
      QStringLiteral("Рецепты не загружены: они ссылаются на материалы и ГОСТы, "
                     "которые не удалось прочитать.");
  // Every lock is taken before anything is read, always in this order: of two
  // copies started together one gets all three libraries and the other none.
  for (const auto& library : libraries) {
    const std::string path = folder + library.fileName;
    try {
      library.storage->open(path);
    } catch (const win32::win32_error& error) {
      errors << loadFailure(displayPath(path));
      if (error.code() != EWOULDBLOCK)
        continue;
      // The files taken so far were only opened, never read or written.
      makeEmpty();
      return errors << QStringLiteral("Остальные библиотеки этой папки тоже не загружены: "
                                      "копии программы не делят их между собой.")
                    << receiptsLeft;
    }
  }
  for (const auto& library : libraries) {
    Storage& storage = *library.storage;
    if (&storage == receipts_.get() && !(materials_->isLoaded() && norms_->isLoaded()))
      return errors << receiptsLeft;
    if (!storage.isOpen())
      continue; // its open failed, and said so
    storage.setObserver(library.observer);
    try {
      storage.read();
    } catch (...) {
      if (!storage.isLoaded())
        storage.setObserver(nullptr);
      errors << loadFailure(displayPath(storage.path()));
    }
  }
  return errors;
}

QStringList Libraries::dataLossNotices() const {
  QStringList notices;
  for (const Storage* storage : all())
    if (storage && storage->dataLoss())
      notices << lossText(*storage);
  return notices;
}

QStringList Libraries::save() {
  if (!exists())
    return {};
  // All three are written before any is put in place, so a full disk never
  // leaves receipts on disk that name materials the disk does not have.
  for (Storage* storage : all()) {
    try {
      storage->prepareSave();
    } catch (const std::exception& error) {
      for (Storage* prepared : all())
        prepared->abandonSave();
      return {QStringLiteral("Библиотека %1 не сохранена.\n%2")
                  .arg(displayPath(storage->path()), errorText(error))};
    }
  }
  QStringList errors;
  for (Storage* storage : all()) {
    try {
      storage->commitSave();
    } catch (const std::exception& error) {
      errors << QStringLiteral("Библиотека %1 не сохранена.\n%2")
                    .arg(displayPath(storage->path()), errorText(error));
    }
  }
  return errors;
}

void Libraries::close() {
  // Released in the exit order: receipts first, as they hold materials and norms.
  receipts_.reset();
  materials_.reset();
  norms_.reset();
}

QStringList Libraries::saveAndClose() {
  QStringList errors = save();
  close();
  return errors;
}

bool Libraries::receiptsLoaded() const { return receipts_ && receipts_->isLoaded(); }

Storage* Libraries::storage(DocumentKind kind) const {
  Storage* storage = nullptr;
  switch (kind) {
  case KindReceipt:
    storage = receipts_.get();
    break;
  case KindMaterial:
    storage = materials_.get();
    break;
  case KindNorm:
    storage = norms_.get();
    break;
  case KindNone:
    break;
  }
  return storage && storage->isLoaded() ? storage : nullptr;
}

QString errorText(const std::exception& error) {
  const QByteArray bytes(error.what());
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(bytes);
  if (utf8.hasError())
    text = toQt(std::string(bytes.constData(), bytes.size()));
  return text.trimmed();
}
