// What the model reads from the JSON columns: the server evaluates
// json_value() on sys_trees.node_text and machines.j_attr and hands the
// values over as text; layout rectangles are read as numbers (AsFloat), the
// thresholds through StrToFloatDef and shown with "%.1f".
#include "base/format.h"
#include "db/trans_query.h"
#include "plant/env_thresholds.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <mysql.h>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QByteArray> value(bytes);
    const TField f(QStringLiteral("r_top"), MYSQL_TYPE_DOUBLE, &value);
    try {
        (void)f.AsFloat();
    } catch (const EDatabaseError&) {
    }
    try {
        (void)f.AsInteger();
    } catch (const EDatabaseError&) {
    }
    try {
        (void)f.AsDateTime();
    } catch (const EDatabaseError&) {
    }
    const double v = StrToFloatDef(f.AsString(), 20.0);
    (void)Fmt(QStringLiteral("%.1f"), v);
    (void)Fmt(QStringLiteral("绝对湿度正常值范围：%.1f～%.1f g/m³"), v, -v);
    return 0;
}
