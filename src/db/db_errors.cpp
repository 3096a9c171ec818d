#include "db/db_errors.h"

bool IsConnectionLostError(int errorCode) {
    switch (errorCode) {
    case CR_SERVER_GONE:       // gone away, noticed on write
    case CR_LOST_DURING_QUERY: // lost while reading the answer
    case 2014:                 // commands out of sync: the protocol state is lost
    case 2055:                 // lost, with the system error
    case 1053:                 // server shutdown in progress
    case 1927:                 // connection was killed
    case 4031:                 // disconnected for inactivity (MySQL 8)
    case 1047:                 // a cluster node that left the primary component serves nothing
        return true;
    default:
        return false;
    }
}

QString ConnectionLostText() {
    return QStringLiteral("与应用数据库的连接中断，请稍后重试");
}
