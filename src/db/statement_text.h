#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Statement text as the stores write it: parameters are :name, and x:name
// for binary data (the form that once became a hexadecimal literal). The
// server never sees a value in the text: each parameter becomes a ?
// placeholder whose value is bound separately.

// One placeholder of a statement, in the order the server counts them.
struct TStatementParam {
    QString Name;        // as written, without the colon
    bool Binary = false; // written x:name
};

// A statement in the form the server prepares.
struct TServerStatement {
    QByteArray Text; // UTF-8, a ? for each parameter
    std::vector<TStatementParam> Params;
};

// The parameters of a statement, each name once in the order it first
// appears, spelled as there. Quoted text, quoted names and comments hold no
// parameters, and :: is no parameter either.
QStringList StatementParamNames(const QString& text);

// The statement with each :name and x:name replaced by a ? placeholder; all
// else goes to the server as written.
TServerStatement ServerStatement(const QString& text);
