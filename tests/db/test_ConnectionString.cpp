#include "ConnectionString.h"
#include "DatabaseError.h"

#include <gtest/gtest.h>

namespace {

// What a message may show of a connection string: everything but the password.
TEST(ShownConnection, LeavesOutThePasswordInEveryForm) {
  const struct {
    const char* given;
    const char* shown;
  } cases[] = {
      {"postgresql://ivanova:secret@lab/korvell", "postgresql://ivanova@lab/korvell"},
      {"postgres://ivanova:secret@lab:5433/korvell?sslmode=require",
       "postgres://ivanova@lab:5433/korvell?sslmode=require"},
      {"postgresql://ivanova@lab/korvell?password=secret&sslmode=require",
       "postgresql://ivanova@lab/korvell?sslmode=require"},
      {"postgresql://ivanova@lab/korvell?sslmode=require&password=secret",
       "postgresql://ivanova@lab/korvell?sslmode=require"},
      {"postgresql://ivanova@lab/korvell?password=secret", "postgresql://ivanova@lab/korvell"},
      {"postgresql:///korvell?host=/run/postgresql", "postgresql:///korvell?host=/run/postgresql"},
      {"host=lab password='se cret' dbname=korvell", "dbname=korvell host=lab"},
      {"host='lab", "строка подключения"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(shownConnection(c.given), c.shown);
    // Every password of the table ends in "cret".
    EXPECT_EQ(holdsPassword(c.given), std::string(c.given).find("cret") != std::string::npos);
  }
}

TEST(ConnectionString, TellsADatabaseFromAFolderAndRefusesWhatDoesNotParse) {
  EXPECT_TRUE(isConnectionString("postgresql://lab/korvell"));
  EXPECT_TRUE(isConnectionString("postgres://lab/korvell"));
  EXPECT_TRUE(isConnectionString("service=korvell"));
  EXPECT_FALSE(isConnectionString("/home/ivanova/korvell"));
  EXPECT_FALSE(isConnectionString("korvell"));
  EXPECT_NO_THROW(checkConnectionString("service=korvell"));
  for (const char* bad : {"host='lab", "colour=red", "postgresql://lab/korvell?colour=red"}) {
    SCOPED_TRACE(bad);
    try {
      checkConnectionString(bad);
      ADD_FAILURE() << "parsed";
    } catch (const DatabaseError& error) {
      EXPECT_EQ(error.kind, DatabaseError::Kind::BadConnectionString);
    }
  }
}

} // namespace
