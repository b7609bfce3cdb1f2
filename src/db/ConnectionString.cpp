#include "ConnectionString.h"

#include "DatabaseError.h"

#include <libpq-fe.h>
#include <memory>

namespace {

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool isUrl(const std::string& text) {
  return startsWith(text, "postgresql://") || startsWith(text, "postgres://");
}

struct OptionsFree {
  void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};
using Options = std::unique_ptr<PQconninfoOption, OptionsFree>;

// libpq's parse of the string, or null with its reason in why.
Options parsed(const std::string& text, std::string& why) {
  char* error = nullptr;
  Options options(PQconninfoParse(text.c_str(), &error));
  if (error) {
    why = error;
    PQfreemem(error);
  }
  return options;
}

// A URL's "user:password@" becomes "user@"; "?password=…" and "&password=…" go.
std::string urlWithoutPassword(std::string url) {
  const std::size_t start = url.find("://") + 3;
  const std::size_t at = url.find('@', start);
  const std::size_t slash = url.find('/', start);
  if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
    const std::size_t colon = url.find(':', start);
    if (colon != std::string::npos && colon < at)
      url.erase(colon, at - colon);
  }
  for (const char* key : {"?password=", "&password="}) {
    const std::size_t found = url.find(key);
    if (found == std::string::npos)
      continue;
    const std::size_t end = url.find('&', found + 1);
    if (end == std::string::npos)
      url.erase(found);
    else if (key[0] == '?')
      url.erase(found + 1, end - found); // "?password=x&next" -> "?next"
    else
      url.erase(found, end - found); // "&password=x&next" -> "&next"
  }
  return url;
}

} // namespace

bool isConnectionString(const std::string& text) {
  return isUrl(text) || text.find('=') != std::string::npos;
}

void checkConnectionString(const std::string& text) {
  std::string why;
  if (!parsed(text, why)) {
    while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
      why.pop_back();
    throw DatabaseError(DatabaseError::Kind::BadConnectionString,
                        "Строка подключения к базе не разобрана: " + why);
  }
}

std::string shownConnection(const std::string& text) {
  std::string why;
  const Options options = parsed(text, why);
  if (!options)
    return "строка подключения";
  if (isUrl(text))
    return urlWithoutPassword(text);
  // The key=value form is rebuilt from what libpq read, the password left out.
  std::string shown;
  for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
    if (!option->val || std::string(option->keyword) == "password")
      continue;
    shown += (shown.empty() ? "" : " ") + std::string(option->keyword) + "=" + option->val;
  }
  return shown;
}

bool holdsPassword(const std::string& text) {
  std::string why;
  const Options options = parsed(text, why);
  if (!options)
    return false;
  for (const PQconninfoOption* option = options.get(); option->keyword; ++option)
    if (option->val && *option->val && std::string(option->keyword) == "password")
      return true;
  return false;
}
