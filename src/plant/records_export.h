#pragma once

#include "plant/machine_running_env.h"

#include <QByteArray>

#include <functional>

class QIODevice;

// Writes the records as CSV to device, which is open for writing: UTF-8
// with a byte-order mark, a header line, one line per reading, CRLF line
// ends. progress(done, total) is called every few thousand rows and may
// answer false to cancel: the answer is then false and what reached the
// device is incomplete. A write the device refuses raises EInOutError with
// the device's reason. SaveFile (base/save_file) puts it in a file whole or
// not at all.
bool ExportRecordsCsv(const TMachineEnvRecords& records, QIODevice* device,
                      const std::function<bool(qint64 done, qint64 total)>& progress = {});

// One CSV field by the usual rules: quoted, with quotes doubled, when it
// holds a quote, a comma or a line break; otherwise as it is.
QByteArray CsvField(const QByteArray& text);
// A text field as CSV: a leading apostrophe when a spreadsheet would take
// the text for a formula (it begins with =, +, -, @, a tab or a carriage
// return), then quoted as CsvField does.
QByteArray CsvTextField(const QByteArray& text);
