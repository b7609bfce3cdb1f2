#pragma once

#include <string>

// Whether a command-line argument names a database rather than a folder: a
// postgresql:// or postgres:// URL, or libpq's key=value form.
bool isConnectionString(const std::string& text);

// The connection string as it may be shown or logged: the password (in a URL's
// user part or as password=) left out, everything else as given. A string libpq
// cannot parse is shown as "строка подключения" alone, since where its password
// ends cannot be told.
std::string shownConnection(const std::string& text);

// Whether the string gives a password (in a URL's user part, as password= or
// ?password=): such a string is never remembered as it is.
bool holdsPassword(const std::string& text);

// Throws DatabaseError::BadConnectionString with libpq's reason when the
// string does not parse.
void checkConnectionString(const std::string& text);
