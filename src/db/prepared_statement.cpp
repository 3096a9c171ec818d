#include "db/prepared_statement.h"

#include "db/db_errors.h"
#include "db/field_value.h"
#include "db/mysql_client.h"
#include "db/param_value.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

struct TPreparedStatement::Impl {
    // Owned here, so a constructor that fails half-way closes it too.
    ~Impl() {
        if (Stmt)
            MySqlClient::Api().mysql_stmt_close(Stmt);
    }
    MYSQL* Handle = nullptr;
    MYSQL_STMT* Stmt = nullptr;
    std::vector<MYSQL_BIND> ParamBinds;
    std::vector<MYSQL_TIME> ParamTimes;
    std::vector<QByteArray> ParamBytes;
    std::vector<long long> ParamInts;
    std::vector<double> ParamFloats;
    std::vector<MYSQL_BIND> ResultBinds;
    bool ResultBound = false;
    // A buffer grew for a long cell: the next row is read into the new ones.
    bool RebindBeforeFetch = false;
    bool Done = false; // every result has been read off
    bool HasTimeColumns = false;
};

void TPreparedStatement::raise() {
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

namespace {

void bindParam(const TParam& p, size_t i, MYSQL_BIND& b, std::vector<MYSQL_TIME>& times,
               std::vector<QByteArray>& bytes, std::vector<long long>& ints, std::vector<double>& floats) {
    switch (p.ValueKind()) {
    case TParam::Kind::Null:
        b.buffer_type = MYSQL_TYPE_NULL;
        break;
    case TParam::Kind::Text:
        // In the connection's character set, as the statement's own text.
        bytes[i] = p.TextValue().toUtf8();
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = const_cast<char*>(bytes[i].constData());
        b.buffer_length = (unsigned long)bytes[i].size();
        break;
    case TParam::Kind::Integer:
    case TParam::Kind::LargeInt:
        ints[i] = p.IntValue();
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &ints[i];
        break;
    case TParam::Kind::Float:
        floats[i] = p.FloatValue();
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &floats[i];
        break;
    case TParam::Kind::Currency:
        // The exact decimal, never a double on the way.
        bytes[i] = p.DecimalText();
        b.buffer_type = MYSQL_TYPE_NEWDECIMAL;
        b.buffer = const_cast<char*>(bytes[i].constData());
        b.buffer_length = (unsigned long)bytes[i].size();
        break;
    case TParam::Kind::DateTime: {
        const QDateTime dt = WallClock(p.FloatValue());
        MYSQL_TIME& t = times[i];
        t.year = unsigned(dt.date().year());
        t.month = unsigned(dt.date().month());
        t.day = unsigned(dt.date().day());
        t.hour = unsigned(dt.time().hour());
        t.minute = unsigned(dt.time().minute());
        t.second = unsigned(dt.time().second());
        t.second_part = (unsigned long)dt.time().msec() * 1000;
        t.time_type = MYSQL_TIMESTAMP_DATETIME;
        b.buffer_type = MYSQL_TYPE_DATETIME;
        b.buffer = &t;
        break;
    }
    case TParam::Kind::Binary:
        // A blob parameter is binary to the server: its bytes are stored as
        // they are, with no character set conversion.
        bytes[i] = p.BinaryValue();
        b.buffer_type = MYSQL_TYPE_BLOB;
        b.buffer = const_cast<char*>(bytes[i].constData());
        b.buffer_length = (unsigned long)bytes[i].size();
        break;
    }
}

} // namespace

TPreparedStatement::TPreparedStatement(st_mysql* handle, const QByteArray& sql,
                                       const std::vector<const TParam*>& params)
    : D(std::make_unique<Impl>()) {
    const MySqlClient::TApi& api = MySqlClient::Api();
    D->Handle = handle;
    D->Stmt = api.mysql_stmt_init(handle);
    if (!D->Stmt)
        throw ESQLDatabaseError(2008, QStringLiteral("MySQL client ran out of memory"));
    if (api.mysql_stmt_prepare(D->Stmt, sql.constData(), (unsigned long)sql.size()) != 0)
        raise();

    const size_t np = params.size();
    D->ParamBinds.assign(np, MYSQL_BIND{});
    D->ParamTimes.assign(np, MYSQL_TIME{});
    D->ParamBytes.assign(np, QByteArray());
    D->ParamInts.assign(np, 0);
    D->ParamFloats.assign(np, 0);
    for (size_t i = 0; i < np; ++i)
        bindParam(*params[i], i, D->ParamBinds[i], D->ParamTimes, D->ParamBytes, D->ParamInts,
                  D->ParamFloats);
    if (api.mysql_stmt_param_count(D->Stmt) != np)
        throw EDatabaseError(QStringLiteral("Statement parameters do not match the prepared statement"));
    if (np && api.mysql_stmt_bind_param(D->Stmt, D->ParamBinds.data()) != 0)
        raise();
    if (api.mysql_stmt_execute(D->Stmt) != 0)
        raise();

    MYSQL_RES* meta = api.mysql_stmt_result_metadata(D->Stmt);
    if (!meta) {
        readOffResults(); // no result set; a CALL still answers its status
        return;
    }
    const unsigned int nf = api.mysql_num_fields(meta);
    MYSQL_FIELD* fields = api.mysql_fetch_fields(meta);
    FColumns.resize(nf);
    D->ResultBinds.assign(nf, MYSQL_BIND{});
    for (unsigned int i = 0; i < nf; ++i) {
        Column& c = FColumns[i];
        MYSQL_BIND& b = D->ResultBinds[i];
        const MYSQL_FIELD& f = fields[i];
        c.Name = QByteArray(f.name, qsizetype(f.name_length));
        c.Type = int(f.type);
        c.Decimals = int(f.decimals);
        c.Unsigned = (f.flags & UNSIGNED_FLAG) != 0;
        c.ZeroFillWidth = (f.flags & ZEROFILL_FLAG) ? int(std::min<unsigned long>(f.length, 255)) : 0;
        switch (f.type) {
        case MYSQL_TYPE_FLOAT:
            c.Kind = CellKind::Float;
            c.Buffer.resize(sizeof(float));
            b.buffer_type = MYSQL_TYPE_FLOAT;
            break;
        case MYSQL_TYPE_DOUBLE:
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
            b.is_unsigned = c.Unsigned;
            break;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIMESTAMP:
            c.Kind = CellKind::DateTime;
            c.Buffer.resize(sizeof(MYSQL_TIME));
            b.buffer_type = MYSQL_TYPE_DATETIME;
            break;
        case MYSQL_TYPE_TIME:
            c.Kind = CellKind::Time;
            c.Buffer.resize(sizeof(MYSQL_TIME));
            b.buffer_type = MYSQL_TYPE_TIME;
            D->HasTimeColumns = true;
            break;
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            // The binary protocol sends decimals as their digits: kept exact.
            c.Kind = CellKind::Decimal;
            c.Buffer.resize(std::min<size_t>(std::max<size_t>(f.length, 64), 65536));
            b.buffer_type = MYSQL_TYPE_STRING;
            break;
        default:
            c.Kind = CellKind::Text;
            // Enough for the usual short keys; longer cells are fetched again in full.
            c.Buffer.resize(std::min<size_t>(std::max<size_t>(f.length, 64), 65536));
            b.buffer_type = MYSQL_TYPE_STRING;
            break;
        }
        b.buffer = c.Buffer.data();
        b.buffer_length = (unsigned long)c.Buffer.size();
        b.length = &c.Length;
        b.is_null = reinterpret_cast<my_bool*>(&c.IsNull);
        b.error = reinterpret_cast<my_bool*>(&c.Error);
    }
    api.mysql_free_result(meta);
    if (api.mysql_stmt_bind_result(D->Stmt, D->ResultBinds.data()) != 0)
        raise();
    D->ResultBound = true;
}

// Closing the statement (Impl) discards the rows not yet read, so the
// connection is usable again.
TPreparedStatement::~TPreparedStatement() = default;

void TPreparedStatement::readOffResults() {
    // Freeing a result reads off its rows not fetched; a statement that
    // answered one result is done at once, without a round trip.
    const MySqlClient::TApi& api = MySqlClient::Api();
    for (;;) {
        api.mysql_stmt_free_result(D->Stmt);
        const int rc = api.mysql_stmt_next_result(D->Stmt);
        if (rc == -1)
            break;
        if (rc > 0)
            raise();
    }
    D->Done = true;
}

void TPreparedStatement::Finish() {
    if (!D->Done)
        readOffResults();
}

bool TPreparedStatement::Fetch() {
    if (!D->ResultBound || D->Done)
        return false;
    const MySqlClient::TApi& api = MySqlClient::Api();
    // Bound here, between rows: binding resets the cells' lengths in some
    // builds of the client library (seen on Windows), so never mid-row.
    if (D->RebindBeforeFetch) {
        if (api.mysql_stmt_bind_result(D->Stmt, D->ResultBinds.data()) != 0)
            raise();
        D->RebindBeforeFetch = false;
    }
    const int rc = api.mysql_stmt_fetch(D->Stmt);
    if (rc == MYSQL_NO_DATA) {
        readOffResults();
        return false;
    }
    if (rc == 1)
        raise();
    if (rc == MYSQL_DATA_TRUNCATED) {
        for (size_t i = 0; i < FColumns.size(); ++i) {
            Column& c = FColumns[i];
            if ((c.Kind != CellKind::Text && c.Kind != CellKind::Decimal) || c.IsNull ||
                c.Length <= c.Buffer.size())
                continue;
            c.Buffer.resize(c.Length);
            MYSQL_BIND& b = D->ResultBinds[i];
            b.buffer = c.Buffer.data();
            b.buffer_length = (unsigned long)c.Buffer.size();
            if (api.mysql_stmt_fetch_column(D->Stmt, &b, unsigned(i), 0) != 0)
                raise();
            D->RebindBeforeFetch = true;
        }
    }
    if (D->HasTimeColumns)
        writeTimes();
    return true;
}

void TPreparedStatement::writeTimes() {
    for (Column& c : FColumns) {
        if (c.Kind != CellKind::Time || c.IsNull)
            continue;
        MYSQL_TIME t;
        std::memcpy(&t, c.Buffer.data(), sizeof t);
        // Days and hours are one count in a time's text.
        c.TimeText =
            ServerTimeText(t.neg, t.hour + t.day * 24, t.minute, t.second, t.second_part, c.Decimals);
    }
}

QByteArray TPreparedStatement::ColumnName(int col) const {
    return FColumns[size_t(col)].Name;
}

// Apart from the binary buffers that hold the value itself, a cell is
// converted from the text the stored path reads (CellText), by the same
// functions: a number reads alike whichever way its rows came. Through a
// double on the way, an unsigned 64-bit integer went negative and a decimal
// lost its last digits or overflowed.
double TPreparedStatement::AsFloat(int col) const {
    const Column& c = FColumns[size_t(col)];
    if (c.IsNull)
        return 0;
    switch (c.Kind) {
    case CellKind::Double: {
        double v;
        std::memcpy(&v, c.Buffer.data(), sizeof v);
        return v;
    }
    case CellKind::DateTime:
        return AsDateTime(col);
    case CellKind::Text:
    case CellKind::Decimal:
    case CellKind::Time:
        return FieldTextToFloat(AsBytes(col), QString::fromUtf8(c.Name));
    case CellKind::Float:
    case CellKind::Integer:
        break;
    }
    return FieldTextToFloat(*CellText(col), QString::fromUtf8(c.Name));
}

qint64 TPreparedStatement::AsLargeInt(int col) const {
    const Column& c = FColumns[size_t(col)];
    if (c.IsNull)
        return 0;
    if (c.Kind == CellKind::Integer) {
        long long v;
        std::memcpy(&v, c.Buffer.data(), sizeof v);
        // An unsigned value beyond the signed range is no qint64.
        if (!c.Unsigned || v >= 0)
            return v;
    }
    if (c.Kind == CellKind::Text || c.Kind == CellKind::Decimal || c.Kind == CellKind::Time)
        return FieldTextToLargeInt(AsBytes(col), QString::fromUtf8(c.Name));
    return FieldTextToLargeInt(*CellText(col), QString::fromUtf8(c.Name));
}

TDateTime TPreparedStatement::AsDateTime(int col) const {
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
    return double(DaysSinceEpoch(int(t.year), int(t.month), int(t.day))) + double(ms) / 86400000.0;
}

QByteArrayView TPreparedStatement::AsBytes(int col) const {
    const Column& c = FColumns[size_t(col)];
    if (c.IsNull)
        return {};
    if (c.Kind == CellKind::Time)
        return c.TimeText;
    if (c.Kind != CellKind::Text && c.Kind != CellKind::Decimal)
        throw EDatabaseError(QStringLiteral("Field \"%1\" is not text").arg(QString::fromUtf8(c.Name)));
    return QByteArrayView(c.Buffer.data(), qsizetype(std::min<size_t>(c.Length, c.Buffer.size())));
}

std::optional<QByteArray> TPreparedStatement::CellText(int col) const {
    const Column& c = FColumns[size_t(col)];
    if (c.IsNull)
        return std::nullopt;
    switch (c.Kind) {
    case CellKind::Text:
    case CellKind::Decimal:
    case CellKind::Time:
        return AsBytes(col).toByteArray();
    case CellKind::Integer: {
        long long v;
        std::memcpy(&v, c.Buffer.data(), sizeof v);
        return ServerIntegerText(v, c.Unsigned, c.ZeroFillWidth);
    }
    case CellKind::Float: {
        float v;
        std::memcpy(&v, c.Buffer.data(), sizeof v);
        return ServerFloatText(v, c.Decimals);
    }
    case CellKind::Double: {
        double v;
        std::memcpy(&v, c.Buffer.data(), sizeof v);
        return ServerDoubleText(v, c.Decimals);
    }
    case CellKind::DateTime: {
        MYSQL_TIME t;
        std::memcpy(&t, c.Buffer.data(), sizeof t);
        if (c.Type == MYSQL_TYPE_DATE)
            return ServerDateText(t.year, t.month, t.day);
        return ServerDateTimeText(t.year, t.month, t.day, t.hour, t.minute, t.second, t.second_part,
                                  c.Decimals);
    }
    }
    return std::nullopt;
}
