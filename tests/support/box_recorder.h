#pragma once

#include "base/user_messages.h"

#include <QList>
#include <QString>

#include <deque>

// A message box as the program would have shown it.
struct RecordedBox {
    MessageBox::Kind Kind;
    QString Title;
    QString Text;
};

// Records every box into boxes instead of showing it; a confirmation takes
// the next of answers (true = OK), or OK when none is left. Both must outlive
// the handler (MessageBox::SetHandler(nullptr) ends it).
inline void RecordBoxesInto(QList<RecordedBox>& boxes, std::deque<bool>& answers) {
    MessageBox::SetHandler([&boxes, &answers](MessageBox::Kind k, const QString& title, const QString& text) {
        boxes.append({k, title, text});
        if (k != MessageBox::Kind::Confirmation || answers.empty())
            return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    });
}
