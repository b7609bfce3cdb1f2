#include "exchange/StandardNormsActions.h"

#include "ExampleLibrary.h"
#include "Libraries.h"
#include "StandardNorms.h"
#include "Storages.h"
#include "platform/MessageBox.h"
#include "platform/WindowServices.h"
#include "undo/Edit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <optional>

namespace {

const QString Failure = QStringLiteral("Ошибка!");
const QString DataFile = QStringLiteral("standard-norms/gost-9128-2013.csv");

// The program folder's data file, else the one installed beside the executable
// (a folder given on the command line holds libraries, not the program).
QString dataFilePath(const WindowServices& services) {
  const QString inFolder = services.programFolder + DataFile;
  if (QFileInfo::exists(inFolder))
    return inFolder;
  return QCoreApplication::applicationDirPath() + QLatin1Char('/') + DataFile;
}

// The norms of the data file, or none with the reason said in a box.
std::optional<std::vector<StandardNorm>> readNorms(QWidget* parent,
                                                   const WindowServices& services) {
  const QString path = dataFilePath(services);
  StandardNormsRead read = readStandardNormsFile(QFile::encodeName(path).toStdString());
  if (!read.error.empty()) {
    MessageBox::error(parent, Failure,
                      QStringLiteral("Нормы из стандартов не прочитаны из файла «%1»: %2. "
                                     "Ничего не добавлено.")
                          .arg(path, QString::fromStdString(read.error)));
    return std::nullopt;
  }
  return std::move(read.norms);
}

// The number of norms a data file holds, kept with the file's size and time.
struct DataFileCount {
  QString path;
  qint64 size = -1;
  QDateTime changed;
  std::size_t norms = 0;
};

QString addedText(std::size_t count) {
  return count == 0 ? QStringLiteral("Нормы из стандартов уже есть в библиотеке")
                    : QStringLiteral("Добавлено норм из стандартов: %1").arg(count);
}

} // namespace

namespace StandardNormsActions {

void addStandardNorms(QWidget* parent, NormStorage& norms, const WindowServices& services) {
  const auto read = readNorms(parent, services);
  if (!read)
    return;
  std::vector<std::string> ids = ::addStandardNorms(norms, *read);
  services.done(addedText(ids.size()));
  if (!ids.empty())
    Edit::noteArrival(services.history, QStringLiteral("нормы из стандартов"), norms,
                      std::move(ids));
}

bool haveStandardNorms(const WindowServices& services) {
  static DataFileCount known;
  const QString path = dataFilePath(services);
  const QFileInfo info(path);
  if (!info.exists())
    return false;
  if (path != known.path || info.size() != known.size || info.lastModified() != known.changed) {
    const StandardNormsRead read = readStandardNormsFile(QFile::encodeName(path).toStdString());
    // A file that cannot be read is offered too: the command then says why.
    known = {path, info.size(), info.lastModified(), read.error.empty() ? read.norms.size() : 1};
  }
  return known.norms > 0;
}

bool holdsNoLibrary(const std::string& folder) {
  std::error_code error;
  for (const char* name : {MaterialStorage::FileName, NormStorage::FileName,
                           ReceiptStorage::FileName}) {
    // A name that cannot be looked at counts as there: the offer is never
    // made over a library the program merely failed to see.
    const bool there = std::filesystem::exists(std::filesystem::path(folder) / name, error);
    if (there || error)
      return false;
  }
  return true;
}

void offerFirstStart(QWidget* parent, Libraries& libraries, const WindowServices& services) {
  if (!libraries.materials() || !libraries.norms() || !libraries.receipts())
    return;
  // Only what there is to add is offered.
  const bool norms = haveStandardNorms(services);
  const auto answer = MessageBox::question(
      parent, QStringLiteral("Первый запуск"),
      norms ? QStringLiteral("Библиотеки этой папки пока пусты. Добавить нормы из стандартов и "
                             "небольшой пример (несколько материалов и рецепт), чтобы сразу "
                             "увидеть готовую смесь?")
            : QStringLiteral("Библиотеки этой папки пока пусты. Добавить небольшой пример "
                             "(несколько материалов, норму и рецепт), чтобы сразу увидеть "
                             "готовую смесь?"),
      QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  if (answer != QMessageBox::Yes)
    return;
  std::size_t added = 0;
  if (norms)
    if (const auto read = readNorms(parent, services))
      added = ::addStandardNorms(*libraries.norms(), *read).size();
  addExampleLibrary(libraries);
  services.done(norms ? QStringLiteral("Добавлен пример; норм из стандартов: %1").arg(added)
                      : QStringLiteral("Добавлен пример"));
}

} // namespace StandardNormsActions
