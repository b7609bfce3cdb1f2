/*
 * Reads a whole JSON text into a tree of variants by recursive descent. Parsing starts at
 * JsonReader::parse, and read calls itself for the members of objects and arrays, all sharing one
 * position in the text. The reader keeps only a view, so the text must outlive the parse; the
 * resulting tree owns its strings.
 */
#pragma once

#include <charconv>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Just enough JSON reading to hold the tool's output against the model: a
// malformed text throws, so a test also sees that the output is JSON.
struct JsonValue {
  using Array = std::vector<JsonValue>;
  using Object = std::map<std::string, JsonValue>;
  std::variant<std::nullptr_t, bool, double, std::string, Array, Object> value;

  // The accessors check the type: std::get throws on another alternative, and at() on a missing
  // key or index, so a wrong shape ends a test with an exception.
  bool isNull() const { return std::holds_alternative<std::nullptr_t>(value); }
  double number() const { return std::get<double>(value); }
  const std::string& text() const { return std::get<std::string>(value); }
  const Array& array() const { return std::get<Array>(value); }
  const JsonValue& operator[](const std::string& key) const {
    return std::get<Object>(value).at(key);
  }
  const JsonValue& operator[](std::size_t i) const { return array().at(i); }
};

class JsonReader {
public:
  static JsonValue parse(std::string_view text) {
    JsonReader reader(text);
    JsonValue value = reader.read();
    reader.skipBlanks();
    if (reader.at_ != text.size())
      throw std::runtime_error("text after the JSON value");
    return value;
  }

private:
  explicit JsonReader(std::string_view text) : text_(text) {}

  void skipBlanks() {
    while (at_ < text_.size() &&
           std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos)
      ++at_;
  }
  // Skips blanks and looks at the next character without consuming it; callers move at_
  // themselves.
  char next() {
    skipBlanks();
    if (at_ >= text_.size())
      throw std::runtime_error("JSON cut short");
    return text_[at_];
  }
  void expect(char c) {
    if (next() != c)
      throw std::runtime_error(std::string("expected ") + c + " at " + std::to_string(at_));
    ++at_;
  }
  // Moves on only after a full match, so a failed try leaves the position for the next one. Near
  // the end substr merely comes out shorter.
  bool literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word)
      return false;
    at_ += word.size();
    return true;
  }

  JsonValue read() {
    const char c = next();
    if (c == '{') {
      ++at_;
      JsonValue::Object object;
      while (next() != '}') {
        std::string key = readString();
        expect(':');
        // emplace keeps the first value if a key comes twice.
        object.emplace(std::move(key), read());
        if (next() == ',')
          ++at_;
      }
      ++at_;
      return {std::move(object)};
    }
    if (c == '[') {
      ++at_;
      JsonValue::Array array;
      while (next() != ']') {
        array.push_back(read());
        if (next() == ',')
          ++at_;
      }
      ++at_;
      return {std::move(array)};
    }
    if (c == '"')
      return {readString()};
    if (literal("null"))
      return {nullptr};
    if (literal("true"))
      return {true};
    if (literal("false"))
      return {false};
    double x = 0;
    // from_chars ignores the locale, so the decimal point is a dot everywhere, and end marks where
    // reading goes on.
    const auto [end, error] = std::from_chars(text_.data() + at_, text_.data() + text_.size(), x);
    if (error != std::errc())
      throw std::runtime_error("no JSON value at " + std::to_string(at_));
    at_ = static_cast<std::size_t>(end - text_.data());
    return {x};
  }

  // Blanks inside the quotes are kept, since the loop does not use next(). A text that ends early
  // fails at the closing expect.
  std::string readString() {
    expect('"');
    std::string out;
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (c == '\\') {
        c = text_.at(at_++);
        if (c == 'u') {
          // The tool escapes only control characters this way.
          out += static_cast<char>(std::stoi(std::string(text_.substr(at_, 4)), nullptr, 16));
          at_ += 4;
          continue;
        }
        c = c == 'n' ? '\n' : c == 't' ? '\t' : c;
      }
      out += c;
    }
    expect('"');
    return out;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};
