#pragma once

class PgConnection;

// The version of the tables this build reads and writes; a later build that
// changes them raises it and migrates from every earlier one.
constexpr int SchemaVersion = 1;

// Creates the tables of the three kinds and the version table in one
// transaction. On a database that has them already at this version nothing
// changes; answers whether anything was created. Throws DatabaseError
// (NewerSchema, Statement when the role may not create tables).
bool createSchema(PgConnection& connection);

// Throws DatabaseError NoSchema when the database has no Korvell tables and
// NewerSchema when a later build made them.
void checkSchema(PgConnection& connection);
