#pragma once

#include <QByteArray>
#include <QStringList>

#include <memory>

// The launcher's side of the channel in the tests: starts pipes_child (beside
// the test program) with its standard input, output and error on anonymous
// pipes, as the launcher starts the module, and polls them without blocking.
class TPipesParent {
public:
    explicit TPipesParent(const QStringList& args);
    ~TPipesParent(); // kills a child still running

    bool Started() const;
    // What has come since the last call (never waits).
    QByteArray ReadStdErr();
    QByteArray ReadStdOut();
    bool Write(const QByteArray& bytes);
    // Closes the launcher's writing end: the child's standard input ends.
    void CloseWrite();
    // True once the child has ended (at once when it already had).
    bool WaitFinished(int ms);
    bool Running();
    // Valid once finished: the exit code, and whether the child ended on its
    // own rather than crashing.
    int ExitCode();
    bool NormalExit();

private:
    struct TImpl;
    std::unique_ptr<TImpl> F;
};
