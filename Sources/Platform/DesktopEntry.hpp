#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessarune {

// A program and its arguments, to be started without a shell.
struct DesktopCommand {
    QString program; // as written: absolute, or a name to look up in PATH
    QStringList arguments;

    bool operator==(const DesktopCommand&) const = default;
};

size_t qHash(const DesktopCommand& command, size_t seed = 0) noexcept;

// An application's desktop entry (the [Desktop Entry] group of a .desktop file, unlocalized values).
struct DesktopEntry {
    QString id; // the desktop-file id without ".desktop": plays the application identifier
    QString name; // in the user's language when the entry has it (see parse)
    QString exec; // the Exec value with the string escapes resolved; see parseExec
    QString icon;
    QString startupWMClass;
    QString tryExec;
    bool noDisplay = false;
    bool hidden = false; // a deleted entry: it hides entries of the same id in later data folders
    QString filePath;
    QString workingDirectory; // Path=: where the program starts; empty for the launcher's own
    bool terminal = false;    // Terminal=true: the program runs inside a terminal emulator
    QStringList categories;   // Categories=, in the file's order, empty ones left out

    bool operator==(const DesktopEntry&) const = default;

    // Absent unless the text has a [Desktop Entry] group of Type=Application with a Name (a hidden
    // entry needs neither Name nor anything else but is returned to hide others). The name is the
    // first Name[key] of `localeKeys` the entry has, else its Name.
    static std::optional<DesktopEntry> parse(const QString& id, const QByteArray& content,
                                             const QStringList& localeKeys = {});

    // The keys a localised value is looked up by, best first: for each of the user's languages,
    // lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER and lang, the encoding dropped. The languages
    // are LANGUAGE's list (colon-separated) unless the locale is C or POSIX, then the locale itself;
    // the locale is the first of LC_ALL, LC_MESSAGES and LANG that is set.
    static QStringList localeKeys(const QString& language, const QString& lcAll, const QString& lcMessages,
                                  const QString& lang);
    // The keys of this process's environment.
    static QStringList userLocaleKeys();

    // The id of the file at `relativePath` below an applications folder: "kde/foo.desktop" is
    // "kde-foo". Absent for anything that is not a .desktop file.
    static std::optional<QString> idForRelativePath(const QString& relativePath);

    // What the entry's own field codes stand for: %i ("--icon" and the icon, when there is one),
    // %c (the name) and %k (the entry's file).
    struct FieldValues {
        QString icon;
        QString name;
        QString location;
    };

    // Splits an Exec value by the desktop-entry quoting rules; the file and URL field codes are
    // dropped (nothing is opened with the program), the entry's own ones take `values` (dropped
    // without them); "%%" is a percent sign. Absent when empty, when a quote is left open, or on an
    // unknown field code.
    static std::optional<DesktopCommand> parseExec(const QString& exec, const FieldValues* values = nullptr);

    // The command with this entry's icon, name and file in place of their field codes.
    std::optional<DesktopCommand> command() const;
};

size_t qHash(const DesktopEntry& entry, size_t seed = 0) noexcept;

} // namespace tessarune
