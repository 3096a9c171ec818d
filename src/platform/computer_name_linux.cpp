/*
 * Fetches the host name through gethostname; the spare zero byte keeps it terminated.
 */
#include "platform/computer_name.h"

#include <unistd.h>

namespace Platform {

QString ComputerName() {
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0)
        return QString();
    return QString::fromUtf8(buf);
}

} // namespace Platform
