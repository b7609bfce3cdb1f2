#include "Libraries.h"

#include "QtText.h"
#include "Storages.h"
#include "win32_error.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>

namespace {

QString loadFailure(const QString& path) {
  try {
    throw;
  } catch (const win32::win32_error& error) {
    if (error.code() == EWOULDBLOCK)
      return QStringLiteral("Библиотека %1 открыта другой запущенной копией программы. "
                            "В этом окне она недоступна и не будет сохранена.\n%2")
          .arg(path, errorText(error));
    return errorText(error);
  } catch (const std::exception& error) {
    return errorText(error);
  } catch (...) {
    return QStringLiteral("Неизвестная ошибка при чтении библиотеки %1.").arg(path);
  }
}

// Loads one library and answers the error text, empty on success. A library
// that could not be read keeps no observer: nothing of it is shown.
QString loadOne(Storage& storage, StorageObserver* observer, const QString& path) {
  storage.setObserver(observer);
  try {
    storage.load(QFile::encodeName(path).toStdString());
    return {};
  } catch (...) {
    storage.setObserver(nullptr);
    return loadFailure(path);
  }
}

QString saveOne(Storage* storage) {
  if (!storage || !storage->isLoaded())
    return {};
  try {
    storage->save();
    return {};
  } catch (const std::exception& error) {
    return errorText(error);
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
  return QStringLiteral("Библиотека %1 прочитана не полностью (%2). "
                        "Исходный файл сохранён как %3.")
      .arg(QFile::decodeName(loss.path.c_str()), what.join(QStringLiteral("; ")),
           QFile::decodeName(loss.backupPath.c_str()));
}

} // namespace

Libraries::Libraries() = default;

Libraries::~Libraries() {
  // Leaving without saveAndClose (a failed start) still releases in the exit order.
  receipts_.reset();
  materials_.reset();
  norms_.reset();
}

QStringList Libraries::load(const QString& folder, const Observers& observers) {
  QStringList errors;
  const auto add = [&errors](const QString& text) {
    if (!text.isEmpty())
      errors << text;
  };
  materials_ = std::make_unique<MaterialStorage>();
  add(loadOne(*materials_, observers.materials, folder + MaterialStorage::FileName));
  norms_ = std::make_unique<NormStorage>();
  add(loadOne(*norms_, observers.norms, folder + NormStorage::FileName));
  receipts_ = std::make_unique<ReceiptStorage>();
  if (materials_->isLoaded() && norms_->isLoaded()) {
    add(loadOne(*receipts_, observers.receipts, folder + ReceiptStorage::FileName));
  } else {
    // Read against missing materials or norms, receipts would lose their
    // entries and be saved that way; leave the file as it is instead.
    errors << QStringLiteral("Рецепты не загружены: они ссылаются на материалы и ГОСТы, "
                             "которые не удалось прочитать.");
  }
  return errors;
}

QStringList Libraries::dataLossNotices() const {
  QStringList notices;
  for (const Storage* storage :
       {static_cast<const Storage*>(materials_.get()), static_cast<const Storage*>(norms_.get()),
        static_cast<const Storage*>(receipts_.get())})
    if (storage && storage->dataLoss())
      notices << lossText(*storage);
  return notices;
}

QStringList Libraries::saveAndClose() {
  QStringList errors;
  const auto finish = [&errors](auto& storage) {
    if (const QString text = saveOne(storage.get()); !text.isEmpty())
      errors << text;
    storage.reset();
  };
  finish(receipts_);
  finish(materials_);
  finish(norms_);
  return errors;
}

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
