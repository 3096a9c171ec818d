/*
 * Runs a prepared statement over the MySQL binary protocol and reads its rows one by one, without
 * storing the result. The constructor does the whole start: prepare, bind parameters, execute,
 * then bind one buffer per result column. Each Fetch refills those buffers and the readers convert
 * what they hold, so a reader needs a successful Fetch first. The client library writes through
 * raw pointers into the column vector, so that vector must keep its size once bound. Client errors
 * leave as ESQLDatabaseError with the code that the query's reconnect logic tests.
 */
#include "db/stmt_stream.h"

#include "db/sql_connection.h"
#include "db/trans_query.h"
#include "db/mysql_client.h"

#include <cstring>

// Expects a month of 1 to 12 and does not check it. For 1900-01-01, y is 1899, era 4, yoe 299, doy
// 306 and doe 109513, which gives unixDays -25567 and a result of 2.
qint64 DaysSinceEpoch(int year, int month, int day) {
    // Days from civil (proleptic Gregorian), shifted so 1899-12-30 is day 0.
    const qint64 y = qint64(year) - (month <= 2 ? 1 : 0);
    // Rounds down for negative years too: y = -1 gives era -1 and yoe 399, where plain division
    // would give era 0 and a negative yoe.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    // Counts days from 1 March, so that a leap day falls last: 1 March is 0, 1 January 306 and 29
    // February 365.
    const qint64 doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const qint64 unixDays = era * 146097 + doe - 719468;
    return unixDays + 25569; // 1970-01-01 is day 25569 of the family's epoch
}

struct TStmtStream::Impl {
    // Owned here, so a constructor that fails half-way closes it too.
    ~Impl() {
        if (Stmt)
            MySqlClient::Api().mysql_stmt_close(Stmt);
    }
    MYSQL* Handle = nullptr;
    MYSQL_STMT* Stmt = nullptr;
    // The parameter binds point into the four vectors below, which must stay alive and unresized
    // until the statement has executed.
    std::vector<MYSQL_BIND> ParamBinds;
    std::vector<MYSQL_TIME> ParamTimes;
    std::vector<QByteArray> ParamTexts;
    std::vector<long long> ParamInts;
    std::vector<double> ParamFloats;
    std::vector<MYSQL_BIND> ResultBinds;
    bool ResultBound = false;
};

// Both texts are copied into a QString before the throw, because unwinding out of the constructor
// closes the statement that owns the message.
void TStmtStream::raise() {
    int code = int(MySqlClient::Api().mysql_stmt_errno(D->Stmt));
    QString msg = QString::fromUtf8(MySqlClient::Api().mysql_stmt_error(D->Stmt));
    if (code == 0) {
        // A read that failed while streaming rows (the link broke) leaves
        // its error on the connection, not on the statement.
        code = int(MySqlClient::Api().mysql_errno(D->Handle));
        msg = QString::fromUtf8(MySqlClient::Api().mysql_error(D->Handle));
    }
    if (code == 0) {
        code = 2000; // the client library's unknown error
        msg = QStringLiteral("Unknown error while reading the statement's rows");
    }
    throw ESQLDatabaseError(code, msg);
}

TStmtStream::TStmtStream(st_mysql* handle, TSQLConnection& db, const QByteArray& sql,
                         const std::vector<const TParam*>& params)
    : D(std::make_unique<Impl>()) {
    D->Handle = handle;
    D->Stmt = MySqlClient::Api().mysql_stmt_init(handle);
    // Without a statement there is nothing for raise to ask, so this error is thrown directly.
    if (!D->Stmt)
        throw ESQLDatabaseError(2008, QStringLiteral("MySQL client ran out of memory"));
    if (MySqlClient::Api().mysql_stmt_prepare(D->Stmt, sql.constData(), sql.size()) != 0)
        raise();

    const size_t np = params.size();
    D->ParamBinds.assign(np, MYSQL_BIND{});
    D->ParamTimes.assign(np, MYSQL_TIME{});
    D->ParamTexts.assign(np, QByteArray());
    D->ParamInts.assign(np, 0);
    D->ParamFloats.assign(np, 0);
    for (size_t i = 0; i < np; ++i) {
        const TParam& p = *params[i];
        MYSQL_BIND& b = D->ParamBinds[i];
        switch (p.ValueKind()) {
        case TParam::Kind::Null:
            b.buffer_type = MYSQL_TYPE_NULL;
            break;
        case TParam::Kind::Text:
            D->ParamTexts[i] = p.TextValue().toUtf8();
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = D->ParamTexts[i].data();
            // No separate length pointer is set, so the client takes buffer_length as the length
            // of the data.
            b.buffer_length = (unsigned long)D->ParamTexts[i].size();
            break;
        case TParam::Kind::Integer:
        case TParam::Kind::LargeInt:
            D->ParamInts[i] = p.IntValue();
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &D->ParamInts[i];
            break;
        case TParam::Kind::Float:
            D->ParamFloats[i] = p.FloatValue();
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &D->ParamFloats[i];
            break;
        case TParam::Kind::Currency: {
            // Sent as the exact decimal text, as the text protocol does.
            D->ParamTexts[i] = p.SQLLiteral(db);
            // A stored amount of 123400 ten-thousandths travels as 12.3400, with no rounding
            // through a double.
            b.buffer_type = MYSQL_TYPE_NEWDECIMAL;
            b.buffer = D->ParamTexts[i].data();
            b.buffer_length = (unsigned long)D->ParamTexts[i].size();
            break;
        }
        case TParam::Kind::DateTime: {
            const QDateTime dt = FromDateTime(p.FloatValue());
            MYSQL_TIME& t = D->ParamTimes[i];
            t.year = unsigned(dt.date().year());
            t.month = unsigned(dt.date().month());
            t.day = unsigned(dt.date().day());
            t.hour = unsigned(dt.time().hour());
            t.minute = unsigned(dt.time().minute());
            t.second = unsigned(dt.time().second());
            // MYSQL_TIME counts microseconds: 250 ms becomes 250000.
            t.second_part = (unsigned long)dt.time().msec() * 1000;
            t.time_type = MYSQL_TIMESTAMP_DATETIME;
            b.buffer_type = MYSQL_TYPE_DATETIME;
            b.buffer = &t;
            break;
        }
        case TParam::Kind::Binary:
            throw EDatabaseError(
                QStringLiteral("Parameter \"%1\": binary values are not read forward only").arg(p.Name()));
        }
    }
    // Must come before the bind, which reads as many entries as the statement has placeholders,
    // whatever the size of the array. A bare ? written in the SQL itself also counts and ends
    // here.
    if (MySqlClient::Api().mysql_stmt_param_count(D->Stmt) != np)
        throw EDatabaseError(QStringLiteral("Statement parameters do not match the prepared statement"));
    if (np && MySqlClient::Api().mysql_stmt_bind_param(D->Stmt, D->ParamBinds.data()) != 0)
        raise();
    if (MySqlClient::Api().mysql_stmt_execute(D->Stmt) != 0)
        raise();

    MYSQL_RES* meta = MySqlClient::Api().mysql_stmt_result_metadata(D->Stmt);
    if (!meta)
        return; // no result set
    const unsigned int nf = MySqlClient::Api().mysql_num_fields(meta);
    MYSQL_FIELD* fields = MySqlClient::Api().mysql_fetch_fields(meta);
    // Sized once, before the loop takes addresses of each column's Length, IsNull and Error.
    FColumns.resize(nf);
    D->ResultBinds.assign(nf, MYSQL_BIND{});
    for (unsigned int i = 0; i < nf; ++i) {
        Column& c = FColumns[i];
        MYSQL_BIND& b = D->ResultBinds[i];
        c.Name = QByteArray(fields[i].name, qsizetype(fields[i].name_length));
        switch (fields[i].type) {
        case MYSQL_TYPE_FLOAT:
        case MYSQL_TYPE_DOUBLE:
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            c.Kind = CellKind::Double;
            c.Buffer.resize(sizeof(double));
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            break;
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_LONGLONG:
        case MYSQL_TYPE_YEAR:
            c.Kind = CellKind::Integer;
            c.Buffer.resize(sizeof(long long));
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            break;
        // Plain dates are requested as date-times too, so AsDateTime has one layout to read.
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIMESTAMP:
            c.Kind = CellKind::DateTime;
            c.Buffer.resize(sizeof(MYSQL_TIME));
            b.buffer_type = MYSQL_TYPE_DATETIME;
            break;
        // Types not listed above, TIME and blobs among them, are delivered as bytes. A declared
        // length of 20 gets 64 bytes, and a huge one stops at 65536.
        default:
            c.Kind = CellKind::Text;
            // Enough for the usual short keys; longer cells are fetched again in full.
            c.Buffer.resize(std::min<size_t>(std::max<size_t>(fields[i].length, 64), 65536));
            b.buffer_type = MYSQL_TYPE_STRING;
            break;
        }
        b.buffer = c.Buffer.data();
        b.buffer_length = (unsigned long)c.Buffer.size();
        // Receives the cell's full length even when the buffer was too short, which is how Fetch
        // finds the cells to read again.
        b.length = &c.Length;
        b.is_null = reinterpret_cast<my_bool*>(&c.IsNull);
        b.error = reinterpret_cast<my_bool*>(&c.Error);
    }
    // The names were copied above, so nothing refers to the metadata any more.
    MySqlClient::Api().mysql_free_result(meta);
    if (MySqlClient::Api().mysql_stmt_bind_result(D->Stmt, D->ResultBinds.data()) != 0)
        raise();
    D->ResultBound = true;
}

// Closing the statement (Impl) discards the rows not yet read, so the
// connection is usable again.
TStmtStream::~TStmtStream() = default;

bool TStmtStream::Fetch() {
    // A statement without a result set has no rows to ask for.
    if (!D->ResultBound)
        return false;
    const int rc = MySqlClient::Api().mysql_stmt_fetch(D->Stmt);
    if (rc == MYSQL_NO_DATA)
        return false;
    if (rc == 1)
        raise();
    if (rc == MYSQL_DATA_TRUNCATED) {
        bool rebind = false;
        for (size_t i = 0; i < FColumns.size(); ++i) {
            Column& c = FColumns[i];
            // Only text cells can outgrow their buffer; the other kinds have a fixed size. A grown
            // buffer is kept, so later cells up to that length fit at once.
            if (c.Kind != CellKind::Text || c.IsNull || c.Length <= c.Buffer.size())
                continue;
            c.Buffer.resize(c.Length);
            MYSQL_BIND& b = D->ResultBinds[i];
            b.buffer = c.Buffer.data();
            b.buffer_length = (unsigned long)c.Buffer.size();
            if (MySqlClient::Api().mysql_stmt_fetch_column(D->Stmt, &b, unsigned(i), 0) != 0)
                raise();
            rebind = true;
        }
        // The statement keeps its own copy of the binds. Without this call the next fetch would
        // write into the buffer that resize has freed.
        if (rebind && MySqlClient::Api().mysql_stmt_bind_result(D->Stmt, D->ResultBinds.data()) != 0)
            raise();
    }
    return true;
}

QByteArray TStmtStream::ColumnName(int col) const {
    return FColumns[size_t(col)].Name;
}

double TStmtStream::AsFloat(int col) const {
    const Column& c = FColumns[size_t(col)];
    if (c.IsNull)
        return 0;
    switch (c.Kind) {
    case CellKind::Double: {
        double v;
        // The buffer is a plain char array, so the value is copied out rather than read through a
        // cast pointer.
        std::memcpy(&v, c.Buffer.data(), sizeof v);
        return v;
    }
    case CellKind::Integer:
        return double(AsLargeInt(col));
    case CellKind::DateTime:
        return AsDateTime(col);
    case CellKind::Text:
        break;
    }
    // NULL has already returned 0, but an empty or non-numeric text raises here.
    return FieldTextToFloat(AsBytes(col), QString::fromUtf8(c.Name));
}

qint64 TStmtStream::AsLargeInt(int col) const {
    const Column& c = FColumns[size_t(col)];
    if (c.IsNull)
        return 0;
    if (c.Kind == CellKind::Integer) {
        long long v;
        std::memcpy(&v, c.Buffer.data(), sizeof v);
        return v;
    }
    // The fraction is cut off, not rounded: 2.9 gives 2 and -2.9 gives -2.
    if (c.Kind == CellKind::Double)
        return qint64(AsFloat(col));
    // A date-time column also gets here and is refused by AsBytes, since it has no integer
    // reading.
    return FieldTextToLargeInt(AsBytes(col), QString::fromUtf8(c.Name));
}

TDateTime TStmtStream::AsDateTime(int col) const {
    const Column& c = FColumns[size_t(col)];
    if (c.IsNull)
        return 0;
    if (c.Kind != CellKind::DateTime)
        throw EDatabaseError(
            QStringLiteral("Field \"%1\" is not a date-time").arg(QString::fromUtf8(c.Name)));
    MYSQL_TIME t;
    std::memcpy(&t, c.Buffer.data(), sizeof t);
    if (t.year == 0 && t.month == 0 && t.day == 0)
        return 0;
    // Milliseconds, as the text reading keeps them.
    const qint64 ms =
        ((qint64(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 + qint64(t.second_part / 1000);
    // Whole days plus the fraction of a day: 1970-01-02 12:00 gives 25570 + 0.5.
    return double(DaysSinceEpoch(int(t.year), int(t.month), int(t.day))) + double(ms) / 86400000.0;
}

QByteArrayView TStmtStream::AsBytes(int col) const {
    const Column& c = FColumns[size_t(col)];
    // NULL and an empty text both give an empty view; IsNull tells them apart.
    if (c.IsNull)
        return {};
    if (c.Kind != CellKind::Text)
        throw EDatabaseError(QStringLiteral("Field \"%1\" is not text").arg(QString::fromUtf8(c.Name)));
    return QByteArrayView(c.Buffer.data(), qsizetype(std::min<size_t>(c.Length, c.Buffer.size())));
}
