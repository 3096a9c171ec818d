#pragma once

#include <QString>

#include <functional>

class QIODevice;

// Writes fileName whole or not at all. write fills a temporary file beside
// it, which takes the file's place only once write has answered true and
// every byte has reached it; until then an older file stays as it was, byte
// for byte. Answers false when write answers false (cancelled): then no file
// is left behind, or the older one. A file that cannot be created or written
// raises EInOutError naming it, and so does an EInOutError that write raises
// (a device that refused bytes: its text is the reason; a file that took
// only part of a write, as on a full disk, gives the system's reason). A
// name that exists and is no regular file (a folder, a device, a pipe) is
// refused the same way and left as it is.
bool SaveFile(const QString& fileName, const std::function<bool(QIODevice& out)>& write);
