#include "users/pipes_parent.h"

#include "platform/std_pipes.h"

#include <QCoreApplication>
#include <QDir>

#include <windows.h>

// Three anonymous pipes from CreatePipe and the child started with them as
// its standard handles, the way the launcher starts the module (QProcess
// would give it named pipes).
struct TPipesParent::TImpl {
    HANDLE Process = nullptr;
    HANDLE In = nullptr; // the child's standard input, our writing end
    HANDLE Out = nullptr;
    HANDLE Err = nullptr;

    // What has come, without waiting: the launcher polls its pipes.
    static QByteArray readAvailable(HANDLE h) {
        if (!h)
            return QByteArray();
        Platform::PipeReader reader{qintptr(h)};
        const qint64 n = reader.Available();
        return n > 0 ? reader.Read(n) : QByteArray();
    }
    static void close(HANDLE& h) {
        if (h)
            CloseHandle(h);
        h = nullptr;
    }
};

namespace {
// One argument as the C runtime of the child splits it again.
std::wstring quoted(const QString& arg) {
    std::wstring out = L"\"";
    int slashes = 0;
    for (const QChar c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        out.append(size_t(c == '"' ? 2 * slashes + 1 : slashes), L'\\');
        slashes = 0;
        out += wchar_t(c.unicode());
    }
    out.append(size_t(2 * slashes), L'\\');
    return out + L"\"";
}

// A pipe whose one end the child inherits and whose other end stays here only.
bool makePipe(HANDLE& read, HANDLE& write, bool childReads) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    if (!CreatePipe(&read, &write, &sa, 0))
        return false;
    return SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0);
}
} // namespace

TPipesParent::TPipesParent(const QStringList& args) : F(std::make_unique<TImpl>()) {
    const QString program =
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/pipes_child.exe"));
    std::wstring command = quoted(program);
    for (const QString& a : args)
        command += L" " + quoted(a);
    HANDLE childIn = nullptr, childOut = nullptr, childErr = nullptr;
    if (!makePipe(childIn, F->In, true) || !makePipe(F->Out, childOut, false) ||
        !makePipe(F->Err, childErr, false))
        return;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = childIn;
    si.hStdOutput = childOut;
    si.hStdError = childErr;
    PROCESS_INFORMATION pi{};
    const std::wstring app = program.toStdWString();
    if (CreateProcessW(app.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        F->Process = pi.hProcess;
        CloseHandle(pi.hThread);
    }
    // Only the child holds its ends now: when it ends, or we close ours,
    // the other side sees the pipe broken.
    TImpl::close(childIn);
    TImpl::close(childOut);
    TImpl::close(childErr);
}

TPipesParent::~TPipesParent() {
    if (Running()) {
        TerminateProcess(F->Process, 1);
        WaitForSingleObject(F->Process, 10000);
    }
    TImpl::close(F->Process);
    TImpl::close(F->In);
    TImpl::close(F->Out);
    TImpl::close(F->Err);
}

bool TPipesParent::Started() const {
    return F->Process != nullptr;
}

QByteArray TPipesParent::ReadStdErr() {
    return TImpl::readAvailable(F->Err);
}

QByteArray TPipesParent::ReadStdOut() {
    return TImpl::readAvailable(F->Out);
}

bool TPipesParent::Write(const QByteArray& bytes) {
    return F->In && Platform::PipeWriter(qintptr(F->In)).Write(bytes);
}

void TPipesParent::CloseWrite() {
    TImpl::close(F->In);
}

bool TPipesParent::WaitFinished(int ms) {
    return F->Process && WaitForSingleObject(F->Process, DWORD(ms)) == WAIT_OBJECT_0;
}

bool TPipesParent::Running() {
    return F->Process && WaitForSingleObject(F->Process, 0) == WAIT_TIMEOUT;
}

int TPipesParent::ExitCode() {
    DWORD code = 0;
    return F->Process && GetExitCodeProcess(F->Process, &code) ? int(code) : -1;
}

// Windows reports a crash as an exception code for an exit code.
bool TPipesParent::NormalExit() {
    return !Running() && (DWORD(ExitCode()) & 0xC0000000u) != 0xC0000000u;
}
