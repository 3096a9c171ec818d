#pragma once

#include <QString>

// Shortcuts on the user's desktop and in the user's autostart folder.
namespace Platform {

enum class LinkFolder { Desktop, Autostart };

// The folder with a trailing '/', or empty when the platform cannot name it.
QString SpecialFolder(LinkFolder folder);

// The platform's file name of a link called title ("Merolan.lnk", "Merolan.desktop").
QString LinkFileName(const QString& title);

struct TShellLink {
    QString Target;      // program to start
    QString Arguments;   // may be empty
    QString WorkingDir;  // may be empty
    QString Description; // may be empty
    QString Name;        // shown name (where the platform stores one)
    QString IconPath;    // may be empty
};

// Whether a link names its icon by a file of its own (a desktop entry); a
// Windows link shows its program's icon.
bool LinksNameIconFile();

// Writes the link file, replacing a file of that name. Raises a
// std::runtime_error with the reason when the link cannot be written.
void CreateShellLink(const TShellLink& link, const QString& linkFile);

// Deletes the link file itself, never what it points to; true when it is
// gone (or was never there).
bool RemoveShellLink(const QString& linkFile);

} // namespace Platform
