// The query layer's parameter scanner: any statement text is split into its
// literal runs and :name parameters; unset parameters are sent as NULL, so no
// connection is needed.
#include "db/trans_query.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TSQLConnection db; // never opened
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TSQLQueryEx q(&db);
    q.SetSQL(text);
    try {
        q.ParamByName(QStringLiteral("id"));
    } catch (const EDatabaseError&) {
    }
    const QByteArray expanded = q.ServerSQL();
    // Without parameters the text goes out unchanged.
    q.SetParamCheck(false);
    if (q.ServerSQL() != text.toUtf8())
        __builtin_trap();
    (void)expanded;
    q.Free();
    return 0;
}
