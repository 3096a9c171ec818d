// A stand-in client library that names every function of the MySQL client
// interface but reports another version (STUB_VERSION, STUB_INFO): the
// program must refuse it before calling anything else.
#ifdef _WIN32
#define STUB_EXPORT extern "C" __declspec(dllexport)
#else
#define STUB_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#define STUB(name) STUB_EXPORT void name(void) {}
STUB(mysql_init)
STUB(mysql_options)
STUB(mysql_real_connect)
STUB(mysql_close)
STUB(mysql_errno)
STUB(mysql_error)
STUB(mysql_thread_id)
STUB(mysql_real_query)
STUB(mysql_store_result)
STUB(mysql_free_result)
STUB(mysql_num_rows)
STUB(mysql_num_fields)
STUB(mysql_field_count)
STUB(mysql_fetch_row)
STUB(mysql_fetch_lengths)
STUB(mysql_fetch_fields)
STUB(mysql_next_result)
STUB(mysql_stmt_init)
STUB(mysql_stmt_prepare)
STUB(mysql_stmt_param_count)
STUB(mysql_stmt_bind_param)
STUB(mysql_stmt_execute)
STUB(mysql_stmt_result_metadata)
STUB(mysql_stmt_bind_result)
STUB(mysql_stmt_fetch)
STUB(mysql_stmt_fetch_column)
STUB(mysql_stmt_errno)
STUB(mysql_stmt_error)
STUB(mysql_stmt_close)
STUB(mysql_stmt_free_result)
STUB(mysql_stmt_next_result)

STUB_EXPORT const char* mysql_get_client_info(void) {
    return STUB_INFO;
}
STUB_EXPORT unsigned long mysql_get_client_version(void) {
    return STUB_VERSION;
}
