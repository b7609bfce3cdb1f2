#include "Utf8Text.h"

std::size_t utf8SequenceAt(std::string_view bytes, std::size_t i) {
  const auto c = static_cast<unsigned char>(bytes[i]);
  if (c < 0x80)
    return 1;
  const std::size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                             : c >= 0xE0 && c <= 0xEF ? 3
                             : c >= 0xF0 && c <= 0xF4 ? 4
                                                      : 0;
  if (length == 0 || i + length > bytes.size())
    return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
      return 0;
  const auto next = static_cast<unsigned char>(bytes[i + 1]);
  if ((c == 0xE0 && next < 0xA0) || (c == 0xED && next > 0x9F) || (c == 0xF0 && next < 0x90) ||
      (c == 0xF4 && next > 0x8F))
    return 0;
  return length;
}

std::string printableText(std::string_view bytes) {
  static const char Hex[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = utf8SequenceAt(bytes, i);
    if (length > 1 || (length == 1 && c >= 0x20 && c != 0x7F && c != '\\')) {
      text.append(bytes.substr(i, length));
      i += length;
      continue;
    }
    if (c == '\\') {
      text += "\\\\";
    } else {
      text += "\\x";
      text += Hex[c >> 4];
      text += Hex[c & 0xF];
    }
    ++i;
  }
  return text;
}
