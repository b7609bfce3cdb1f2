#include "CsvReader.h"

#include "Cp1251.h"
#include "ExchangeError.h"
#include "ImportLimits.h"
#include "Utf8Text.h"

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
    std::size_t width = 0;
    std::size_t fieldsRead = 0;
    while (pos_ < text_.size()) {
      const std::size_t startRow = line_;
      std::vector<std::string> fields = record();
      if (fields.size() == 1 && isBlankText(fields[0]))
        continue;
      if (width != 0 && fields.size() != width)
        throw ExchangeError(ExchangeError::Kind::ColumnCount, startRow,
                            std::to_string(width) + " expected, " + std::to_string(fields.size()) +
                                " found");
      width = fields.size();
      // Every field counts, empty or not: a line of commas is as many cells.
      fieldsRead += fields.size();
      if (fieldsRead > MaxTableCells)
        throw ExchangeError(ExchangeError::Kind::TooManyCells, startRow);
      table.addRow(startRow, sparse(std::move(fields)));
    }
    return table;
  }

private:
  static std::vector<TableCell> sparse(std::vector<std::string> fields) {
    std::vector<TableCell> cells;
    for (std::size_t c = 0; c < fields.size(); ++c)
      if (!fields[c].empty())
        cells.push_back({static_cast<int>(c), std::move(fields[c]), false});
    return cells;
  }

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

namespace {

struct Utf8Count {
  std::size_t letters = 0; // sequences of two bytes or more
  std::size_t bad = 0;     // bytes that begin no sequence
};

Utf8Count countUtf8(std::string_view bytes) {
  Utf8Count count;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = utf8SequenceAt(bytes, i);
    count.letters += length > 1;
    count.bad += length == 0;
    i += length == 0 ? 1 : length;
  }
  return count;
}

// The text with each byte that begins no UTF-8 sequence as U+FFFD, which the
// import refuses wherever it stands.
std::string repairedUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + 16);
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = utf8SequenceAt(bytes, i);
    if (length == 0) {
      text += BrokenByteMark;
      ++i;
    } else {
      text.append(bytes.substr(i, length));
      i += length;
    }
  }
  return text;
}

} // namespace

bool isUtf8(std::string_view bytes) { return countUtf8(bytes).bad == 0; }

CsvRead readCsv(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
    bytes.remove_prefix(3);
  if (isBlankText(bytes))
    throw ExchangeError(ExchangeError::Kind::Empty);
  // Text files hold no NUL; a zip, a picture or a UTF-16 file does.
  if (bytes.find('\0') != std::string_view::npos)
    throw ExchangeError(ExchangeError::Kind::NotATable);
  if (bytes.size() > MaxInflatedBytes)
    throw ExchangeError(ExchangeError::Kind::TooLarge);
  CsvRead result;
  std::string converted;
  // Code page 1251 Russian is almost never valid UTF-8; a UTF-8 file with a
  // few broken bytes has far more good letters than bad bytes, and stays UTF-8
  // (its broken bytes marked) rather than turning into mojibake whole.
  const Utf8Count count = countUtf8(bytes);
  if (count.bad > 0 && count.letters > count.bad) {
    result.brokenBytes = count.bad;
    converted = repairedUtf8(bytes);
    bytes = converted;
  } else if (count.bad > 0) {
    result.encoding = TextEncoding::Cp1251;
    converted = utf8FromCp1251(bytes);
    bytes = converted;
  }
  result.separator = detectSeparator(bytes);
  result.table = Parser(bytes, result.separator).run();
  return result;
}
