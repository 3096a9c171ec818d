#pragma once

#include "users/user_session.h"

#include <QString>

#include <memory>

class IEmployeeStore;

// The one user session of the module while somebody is logged in. Start-up
// owns it and hands it on in the module context; the login sequence starts
// it, logout and exit end it, the views ask it who is at the desk.
class TSessionHolder {
public:
    // The rows go through the store, which outlives the holder.
    explicit TSessionHolder(const IEmployeeStore& store) : FStore(store) {}
    // Ends a session still running, with no reason; a failed row is logged.
    ~TSessionHolder();
    TSessionHolder(const TSessionHolder&) = delete;
    TSessionHolder& operator=(const TSessionHolder&) = delete;

    // nullptr while nobody is logged in.
    TUserSession* Current() const { return FSession.get(); }
    // The logged-in person's login id, empty while nobody is logged in.
    QString LoginID() const;

    // Ends the current session with an empty reason, then starts one for
    // the given person (as the login found it) and writes its start.
    void Start(std::unique_ptr<TOrgEmployee> employee);
    // Writes the end row with the reason; without a session, nothing. The
    // session is gone whatever happens; a failed row is raised.
    void End(const QString& reason);

private:
    const IEmployeeStore& FStore;
    std::unique_ptr<TUserSession> FSession;
};
