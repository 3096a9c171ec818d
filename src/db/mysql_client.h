#pragma once

#include <QString>

#include <mysql.h>

// The MySQL client library's C interface, reached through the library the
// program loads at run time (the family's own copy on Windows), never linked.
// The header gives the types; every call goes through Api().
namespace MySqlClient {

// clang-format off
#define MEROLAN_MYSQL_REQUIRED(X)                                                                          \
    X(mysql_init) X(mysql_options) X(mysql_real_connect) X(mysql_close) X(mysql_errno) X(mysql_error)      \
    X(mysql_thread_id) X(mysql_real_query) X(mysql_store_result)               \
    X(mysql_free_result) X(mysql_num_rows) X(mysql_num_fields) X(mysql_field_count) X(mysql_fetch_row)     \
    X(mysql_fetch_lengths) X(mysql_fetch_fields) X(mysql_next_result) X(mysql_stmt_init)                   \
    X(mysql_stmt_prepare) X(mysql_stmt_param_count) X(mysql_stmt_bind_param) X(mysql_stmt_execute)         \
    X(mysql_stmt_result_metadata) X(mysql_stmt_bind_result) X(mysql_stmt_fetch)                           \
    X(mysql_stmt_fetch_column) X(mysql_stmt_errno) X(mysql_stmt_error) X(mysql_stmt_close)                 \
    X(mysql_stmt_free_result) X(mysql_stmt_next_result) X(mysql_get_client_info) X(mysql_get_client_version)
// clang-format on
// What only the MariaDB connector has: null where the library lacks it.
#define MEROLAN_MYSQL_OPTIONAL(X) X(mariadb_get_infov)

struct TApi {
#define MEROLAN_MYSQL_MEMBER(name) decltype(&::name) name = nullptr;
    MEROLAN_MYSQL_REQUIRED(MEROLAN_MYSQL_MEMBER)
    MEROLAN_MYSQL_OPTIONAL(MEROLAN_MYSQL_MEMBER)
#undef MEROLAN_MYSQL_MEMBER
};

// Loads the library (a path, or a name the system's loader searches) and
// resolves its functions; raises EInOutError naming the file and the reason
// when it cannot be loaded or lacks a function of the client interface.
// Once loaded it stays for the process; a later call does nothing.
void Load(const QString& library);
bool Loaded();
// Loads the library this platform's program uses, unless one is loaded: on
// Windows the family's own copy (DBClientLibraryPath), which must exist
// ("加载数据库连接动态库失败，文件不存在：…" otherwise, and the next call looks
// for it again); elsewhere the system's client library.
void EnsureLoaded();
// The loaded library's functions; raises EInOutError before Load.
const TApi& Api();
// The file the loaded library came from, and its own version text.
QString LoadedFile();

// Why a client library of that version cannot serve this program, in the
// connection's words; empty when it can. The program hands the library
// structures of the MySQL 5.6 client interface (MYSQL_TIME, MYSQL_BIND): only
// the MySQL 5.6 and 5.7 clients and MariaDB's Connector/C 3.x (told by its
// mariadb_get_infov) lay them out so. Another one, a MySQL 8.0.19 client
// with its 40-byte MYSQL_TIME for one, would write past the buffers.
QString ClientVersionRefusal(unsigned long version, const QString& info, bool mariadbConnector);

} // namespace MySqlClient
