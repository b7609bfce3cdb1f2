#include "CsvReader.h"

#include "Cp1251.h"
#include "ExchangeError.h"

#include <algorithm>
#include <array>

namespace {

bool isBlankText(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The separator the first row uses most, counted outside quotes; a row of one
// column has none and reads the same with any.
char detectSeparator(std::string_view text) {
  std::array<std::size_t, 3> counts{};
  constexpr std::array<char, 3> candidates = {';', '\t', ','};
  bool quoted = false;
  for (const char c : text) {
    if (c == '"')
      quoted = !quoted;
    else if (!quoted && (c == '\n' || c == '\r'))
      break;
    else if (!quoted)
      for (std::size_t i = 0; i < candidates.size(); ++i)
        counts[i] += c == candidates[i];
  }
  const auto most = std::max_element(counts.begin(), counts.end());
  return *most == 0 ? ',' : candidates[static_cast<std::size_t>(most - counts.begin())];
}

class Parser {
public:
  Parser(std::string_view text, char separator) : text_(text), separator_(separator) {}

  Table run() {
    Table table;
    while (pos_ < text_.size()) {
      const std::size_t startRow = line_;
      std::vector<std::string> fields = record();
      if (fields.size() == 1 && isBlankText(fields[0]))
        continue;
      if (!table.rows.empty() && fields.size() != table.rows.front().size())
        throw ExchangeError(ExchangeError::Kind::ColumnCount, startRow,
                            std::to_string(table.rows.front().size()) + " expected, " +
                                std::to_string(fields.size()) + " found");
      table.rows.push_back(std::move(fields));
      table.fileRows.push_back(startRow);
    }
    return table;
  }

private:
  // One record up to and past its line end.
  std::vector<std::string> record() {
    std::vector<std::string> fields(1);
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '"' && fields.back().empty()) {
        quotedField(fields.back());
      } else if (c == separator_) {
        fields.emplace_back();
        ++pos_;
      } else if (c == '\n' || c == '\r') {
        skipLineEnd();
        return fields;
      } else {
        // A quote inside an unquoted field is a character like any other.
        const std::size_t end = text_.find_first_of(stops_, pos_ + 1);
        const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
        fields.back().append(text_.substr(pos_, stop - pos_));
        pos_ = stop;
      }
    }
    return fields;
  }

  void quotedField(std::string& field) {
    const std::size_t openedAt = line_;
    ++pos_;
    for (;;) {
      if (pos_ >= text_.size())
        throw ExchangeError(ExchangeError::Kind::UnclosedQuote, openedAt);
      const char c = text_[pos_];
      if (c == '"') {
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
          field += '"';
          pos_ += 2;
          continue;
        }
        ++pos_;
        return;
      }
      if (c == '\n' || (c == '\r' && (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '\n')))
        ++line_;
      field += c;
      ++pos_;
    }
  }

  void skipLineEnd() {
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n')
      ++pos_;
    ++pos_;
    ++line_;
  }

  std::string_view text_;
  char separator_;
  const std::string stops_{separator_, '"', '\n', '\r'};
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
};

} // namespace

bool isUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                         : c >= 0xE0 && c <= 0xEF ? 3
                         : c >= 0xF0 && c <= 0xF4 ? 4
                                                  : 0;
    if (length == 0 || i + length > bytes.size())
      return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
        return false;
    const auto next = static_cast<unsigned char>(bytes[i + 1]);
    // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
    if ((c == 0xE0 && next < 0xA0) || (c == 0xED && next > 0x9F) || (c == 0xF0 && next < 0x90) ||
        (c == 0xF4 && next > 0x8F))
      return false;
    i += length;
  }
  return true;
}

CsvRead readCsv(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
    bytes.remove_prefix(3);
  if (isBlankText(bytes))
    throw ExchangeError(ExchangeError::Kind::Empty);
  // Text files hold no NUL; a zip, a picture or a UTF-16 file does.
  if (bytes.find('\0') != std::string_view::npos)
    throw ExchangeError(ExchangeError::Kind::NotATable);
  CsvRead result;
  std::string converted;
  if (!isUtf8(bytes)) {
    result.encoding = TextEncoding::Cp1251;
    converted = utf8FromCp1251(bytes);
    bytes = converted;
  }
  result.separator = detectSeparator(bytes);
  result.table = Parser(bytes, result.separator).run();
  return result;
}
