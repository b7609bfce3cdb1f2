#include "library/LibraryMessages.h"

#include "platform/QtText.h"
#include "Utf8Text.h"

#include <QFile>
#include <QStringDecoder>

#include <new>

namespace {

QString displayPath(const std::string& path) { return QFile::decodeName(path.c_str()); }

// The system's own words for a refused lock ("Resource temporarily unavailable")
// would only hide what happened, so the box says it plainly and nothing more.
QString inUseText(const QString& path) {
  return QStringLiteral("Библиотека %1 открыта другой запущенной копией программы. "
                        "В этом окне она недоступна и не будет сохранена.")
      .arg(path);
}

QString systemText(const std::string& what) {
  const QByteArray bytes(what.data(), static_cast<qsizetype>(what.size()));
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(bytes);
  if (utf8.hasError())
    text = toQt(what);
  return text.trimmed();
}

// Each problem with the library it concerns named: the system's words alone
// ("Permission denied") do not say which file.
QString problemText(const LibraryProblem& problem) {
  const QString path = displayPath(problem.path);
  switch (problem.kind) {
  case LibraryProblem::Kind::InUse:
    return inUseText(path);
  case LibraryProblem::Kind::NotAFile:
    return QStringLiteral("Библиотека %1 не является обычным файлом и не прочитана.").arg(path);
  case LibraryProblem::Kind::Unreadable:
    return QStringLiteral("Библиотека %1 не прочитана.\n%2")
        .arg(path, systemText(problem.systemText));
  case LibraryProblem::Kind::Unknown:
    // No path: the load as a whole failed, none of its libraries was taken.
    if (problem.path.empty())
      return QStringLiteral("Неизвестная ошибка при чтении библиотек: они не загружены, "
                            "их файлы не изменены.");
    return QStringLiteral("Неизвестная ошибка при чтении библиотеки %1.").arg(path);
  case LibraryProblem::Kind::OthersLeft:
    return QStringLiteral("Остальные библиотеки этой папки тоже не загружены: "
                          "копии программы не делят их между собой.");
  case LibraryProblem::Kind::ReceiptsLeft:
    // Read against missing materials or norms, receipts would lose their
    // entries and be saved that way; the file is left as it is instead.
    return QStringLiteral("Рецепты не загружены: они ссылаются на материалы и ГОСТы, "
                          "которые не удалось прочитать.");
  case LibraryProblem::Kind::NotSaved:
    return QStringLiteral("Библиотека %1 не сохранена.\n%2")
        .arg(path, systemText(problem.systemText));
  }
  return {};
}

QString lossText(const DataLoss& loss) {
  QStringList what;
  if (loss.unreadTail)
    what << QStringLiteral("записи после первой неправильной записи не прочитаны");
  if (loss.duplicateId)
    what << QStringLiteral("найден повторяющийся идентификатор документа %1")
                .arg(QString::fromStdString(printableText(loss.duplicatedId)));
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

QStringList problemTexts(const std::vector<LibraryProblem>& problems) {
  QStringList texts;
  for (const LibraryProblem& problem : problems)
    texts << problemText(problem);
  return texts;
}

QStringList lossTexts(const std::vector<DataLoss>& losses) {
  QStringList texts;
  for (const DataLoss& loss : losses)
    texts << lossText(loss);
  return texts;
}

QString errorText(const std::exception& error) {
  // "std::bad_alloc" tells a user nothing.
  if (dynamic_cast<const std::bad_alloc*>(&error))
    return QStringLiteral("не хватает памяти");
  return systemText(error.what());
}
