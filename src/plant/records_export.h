#pragma once

#include "plant/machine_running_env.h"

#include <QString>

#include <functional>

// Writes the records as CSV; progress(done, total) is called every few thousand rows and may answer
// false to cancel. Answers false when cancelled; then nothing is left at fileName (a file that was
// there stays as it was). A failure to write raises Exception whose text names the file.
bool ExportRecordsCsv(const TMachineEnvRecords& records, const QString& fileName,
                      const std::function<bool(qint64 done, qint64 total)>& progress = {});
