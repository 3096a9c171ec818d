#pragma once

#include "plant/op_journal.h"

#include <QString>

class QIODevice;

// The journal's rows as a PDF, A4 landscape: a header (the title and what
// the rows are), the table with its header repeated on every page, and on
// every page its number and a line for the signature. A write the device
// refuses raises EInOutError.
void WriteJournalPdf(const QList<TOpLogRow>& rows, const QString& heading, QIODevice* device);
