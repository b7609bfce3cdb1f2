#include "platform/QtText.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

namespace {

// Decoding runs for every tree label at start-up, so each byte's character is
// looked up once and then read from a table.
const std::array<char16_t, 256>& decodeTable() {
  static const std::array<char16_t, 256> table = [] {
    std::array<char16_t, 256> t{};
    QStringDecoder decoder("windows-1251");
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      const QString one = decoder.decode(QByteArrayView(&byte, 1));
      t[b] = one.size() == 1 ? one.at(0).unicode() : char16_t(0xFFFD);
      decoder.resetState();
    }
    return t;
  }();
  return table;
}

bool holdsLineBreak(const QString& text) {
  for (QChar c : text)
    if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
      return true;
  return false;
}

} // namespace

QString toQt(const std::string& cp1251) {
  const auto& table = decodeTable();
  QString out(static_cast<qsizetype>(cp1251.size()), Qt::Uninitialized);
  QChar* p = out.data();
  for (unsigned char b : cp1251)
    *p++ = QChar(table[b]);
  return out;
}

std::optional<std::string> fromQt(const QString& text) {
  QStringEncoder encoder("windows-1251");
  const QByteArray bytes = encoder.encode(text);
  if (encoder.hasError())
    return std::nullopt;
  return bytes.toStdString();
}

QString nameRefusal(const QString& name) {
  if (holdsLineBreak(name))
    return QStringLiteral("Имя документа не может содержать перевод строки.");
  if (!fromQt(name))
    return QStringLiteral("Имя «%1» содержит знаки, которых нет в кодировке windows-1251. "
                          "Такое имя нельзя сохранить в библиотеке.")
        .arg(name);
  return {};
}

std::optional<std::string> documentNameFromQt(const QString& name) {
  if (holdsLineBreak(name))
    return std::nullopt;
  return fromQt(name);
}

QString labelText(const std::string& cp1251) {
  if (cp1251.size() <= LabelLength)
    return toQt(cp1251);
  return toQt(cp1251.substr(0, LabelLength)) + QChar(0x2026);
}
