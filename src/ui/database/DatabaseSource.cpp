#include "database/DatabaseSource.h"

#include "ConnectionString.h"
#include "ImageLoad.h"
#include "platform/ProgramSettings.h"

#include <QByteArray>

#include <cstdlib>

namespace {

constexpr const char* ConnectionKey = "database/connection";

} // namespace

DatabaseSource::Opened DatabaseSource::open(const std::string& connection,
                                            const FolderLoad& load) {
  Opened opened;
  opened.connection = connection;
  opened.database = std::make_unique<LibraryDatabase>(connection);
  opened.writable = opened.database->canWrite();
  opened.image = opened.database->read();
  loadThroughFolder(opened.image,
                    [&](const std::string& folder) { opened.problems = load(folder); });
  return opened;
}

QString DatabaseSource::chosen(const QString& given) {
  if (!given.isEmpty())
    return given;
  if (const char* fromEnvironment = std::getenv("KORVELL_DATABASE"); fromEnvironment && *fromEnvironment)
    return QString::fromUtf8(fromEnvironment);
  return remembered();
}

QString DatabaseSource::shown(const QString& connection) {
  return QString::fromStdString(shownConnection(connection.toStdString()));
}

bool DatabaseSource::remember(const QString& connection) {
  const std::string text = connection.toStdString();
  const bool password = holdsPassword(text);
  ProgramSettings::store().setValue(QString::fromLatin1(ConnectionKey),
                                    password ? shown(connection) : connection);
  return !password;
}

QString DatabaseSource::remembered() {
  return ProgramSettings::store().value(QString::fromLatin1(ConnectionKey)).toString();
}
