/*
 * Asks GetComputerNameW for the name; n goes in as capacity and comes back as length.
 */
#include "platform/computer_name.h"

#include <windows.h>

namespace Platform {

QString ComputerName() {
    wchar_t buf[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD n = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(buf, &n))
        return QString();
    return QString::fromWCharArray(buf, int(n));
}

} // namespace Platform
