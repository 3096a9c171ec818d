#pragma once

#include <QString>

#include <exception>

// The program's errors travel as exceptions carrying a user-readable text;
// the operation the user started catches them and shows the text.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
    const QString& Message() const { return FMessage; }
    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// A file could not be created, opened, read or written.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};
