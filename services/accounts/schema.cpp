/*
 * Creates the tables and indexes of the account service and picks the database that belongs to an
 * address. migrate sends the statements in array order through the Database's own transact, so one
 * list serves SQLite and PostgreSQL alike. The program opens the database first and calls migrate
 * before it builds the service on top.
 */
#include "database.h"

namespace tavrelin::accounts {

namespace {
// Plain types both databases understand. Instants are epoch milliseconds;
// flags are 0 or 1; JSON travels as text.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS users ("
    " id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL,"
    " metadata TEXT NOT NULL, created_at BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS access_tokens ("
    " token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL, expires_at BIGINT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS access_tokens_user ON access_tokens (user_id)",
    "CREATE TABLE IF NOT EXISTS refresh_tokens ("
    " token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL, expires_at BIGINT NOT NULL,"
    " used INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS refresh_tokens_user ON refresh_tokens (user_id)",
    "CREATE TABLE IF NOT EXISTS recovery_tokens ("
    " token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL, expires_at BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS organisations ("
    " id TEXT PRIMARY KEY, name TEXT NOT NULL, created_at BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS organisation_members ("
    " organisation_id TEXT NOT NULL, user_id TEXT NOT NULL, role TEXT NOT NULL,"
    " created_at BIGINT NOT NULL, PRIMARY KEY (organisation_id, user_id))",
    "CREATE INDEX IF NOT EXISTS organisation_members_user ON organisation_members (user_id)",
    "CREATE TABLE IF NOT EXISTS invitations ("
    " id TEXT PRIMARY KEY, organisation_id TEXT NOT NULL, email TEXT NOT NULL, role TEXT NOT NULL,"
    " invited_by TEXT NOT NULL, created_at BIGINT NOT NULL, expires_at BIGINT NOT NULL,"
    " accepted_at BIGINT)",
    "CREATE INDEX IF NOT EXISTS invitations_email ON invitations (email)",
    "CREATE TABLE IF NOT EXISTS programmes ("
    " organisation_id TEXT NOT NULL, client_id TEXT NOT NULL, created_by TEXT NOT NULL,"
    " name TEXT NOT NULL, event_date TEXT, start_time TEXT, status TEXT NOT NULL,"
    " items TEXT NOT NULL, auto_start INTEGER NOT NULL, auto_stop INTEGER NOT NULL,"
    " client_created_at BIGINT NOT NULL, client_updated_at BIGINT NOT NULL, deleted_at TEXT,"
    " PRIMARY KEY (organisation_id, client_id))",
};
}  // namespace

// The statements say IF NOT EXISTS, so running this at every start leaves existing tables and
// their rows alone. For the same reason a column added to a CREATE TABLE above does not reach a
// table that already exists.
void Database::migrate() {
  transact([](Transaction& tx) {
    // Order counts: an index statement needs its table from an earlier entry.
    for (const char* statement : kSchema) tx.query(statement);
  });
}

std::unique_ptr<Database> openDatabase(const std::string& address) {
  const std::string sqlitePrefix = "sqlite:";
  // rfind with position 0 matches only at the start: "sqlite:accounts.db" loses the 7 characters
  // of the prefix and opens "accounts.db", while an address without the prefix goes to PostgreSQL
  // unchanged.
  if (address.rfind(sqlitePrefix, 0) == 0) return openSqlite(address.substr(sqlitePrefix.size()));
  return openPostgres(address);
}

}  // namespace tavrelin::accounts
