/*
 * Translates between macOS bundle identifiers and Linux desktop-entry ids, and picks an installed
 * replacement for a browser, file manager or settings application. One constant table feeds two
 * lookup maps, each built on first use: from a bundle id to its Linux ids, and from a Linux id
 * back to its bundle id. standIn() goes through the second map to learn which role an id plays,
 * then tries the desktop's default and after it a list of candidates.
 */
#include "Platform/AppAliases.hpp"

#include <QHash>

#include <utility>

namespace tessarune {

namespace {

struct Alias {
    const char* bundleID;
    // The order matters: standIn() tries the ids from the front and takes the first installed one.
    std::vector<QString> linuxIDs;
};

const std::vector<Alias>& table() {
    // Must stay unchanged once built, because linuxIDs() keeps pointers to the vectors inside it
    // and hands out references to them.
    static const std::vector<Alias> aliases{
        // The system's own applications: the desktop's counterpart.
        {"com.apple.finder",
         {QStringLiteral("org.gnome.Nautilus"), QStringLiteral("org.kde.dolphin"), QStringLiteral("thunar"),
          QStringLiteral("nemo"), QStringLiteral("caja"), QStringLiteral("pcmanfm")}},
        {"com.apple.systempreferences",
         {QStringLiteral("org.gnome.Settings"), QStringLiteral("gnome-control-center"), QStringLiteral("systemsettings"),
          QStringLiteral("xfce-settings-manager"), QStringLiteral("cinnamon-settings"), QStringLiteral("matecc"),
          QStringLiteral("lxqt-config")}},
        {"com.apple.Music", {QStringLiteral("org.gnome.Music"), QStringLiteral("org.kde.elisa")}},
        {"com.apple.TextEdit",
         {QStringLiteral("org.gnome.TextEditor"), QStringLiteral("org.gnome.gedit"), QStringLiteral("org.kde.kwrite"),
          QStringLiteral("org.xfce.mousepad"), QStringLiteral("pluma"), QStringLiteral("xed")}},
        {"com.apple.Safari", {}},
        {"com.apple.SafariTechnologyPreview", {}},
        // Browsers.
        {"company.thebrowser.Browser", {}},
        {"company.thebrowser.dia", {}},
        {"com.google.Chrome", {QStringLiteral("google-chrome"), QStringLiteral("com.google.Chrome")}},
        {"com.google.Chrome.beta", {QStringLiteral("google-chrome-beta")}},
        {"com.google.Chrome.canary", {QStringLiteral("google-chrome-unstable")}},
        {"com.brave.Browser", {QStringLiteral("brave-browser"), QStringLiteral("com.brave.Browser")}},
        {"com.brave.Browser.beta", {QStringLiteral("brave-browser-beta")}},
        {"com.microsoft.edgemac", {QStringLiteral("microsoft-edge"), QStringLiteral("com.microsoft.Edge")}},
        {"com.vivaldi.Vivaldi", {QStringLiteral("vivaldi-stable"), QStringLiteral("com.vivaldi.Vivaldi")}},
        {"com.operasoftware.Opera", {QStringLiteral("opera"), QStringLiteral("com.opera.Opera")}},
        // Media players.
        {"com.spotify.client", {QStringLiteral("spotify"), QStringLiteral("com.spotify.Client"), QStringLiteral("spotify_spotify")}},
    };
    return aliases;
}

// The applications that play a part of the desktop itself: whichever the desktop names (or has
// installed) takes their place.
enum class DesktopRole { webBrowser, fileManager, settings };

// Only these three ids have a role. An application such as com.google.Chrome is in the table but
// has none, so standIn() finds no replacement for it.
std::optional<DesktopRole> roleOf(const QString& bundleID) {
    if (bundleID == u"com.apple.Safari") {
        return DesktopRole::webBrowser;
    }
    if (bundleID == u"com.apple.finder") {
        return DesktopRole::fileManager;
    }
    if (bundleID == u"com.apple.systempreferences") {
        return DesktopRole::settings;
    }
    return std::nullopt;
}

// Browsers tried in order when the desktop names none.
const std::vector<QString>& usualBrowsers() {
    static const std::vector<QString> browsers{
        QStringLiteral("firefox-esr"), QStringLiteral("firefox"), QStringLiteral("org.mozilla.firefox"),
        QStringLiteral("chromium"), QStringLiteral("google-chrome"), QStringLiteral("org.chromium.Chromium"),
        QStringLiteral("brave-browser"), QStringLiteral("microsoft-edge"), QStringLiteral("vivaldi-stable"),
        QStringLiteral("org.gnome.Epiphany"), QStringLiteral("org.kde.falkon")};
    return browsers;
}

} // namespace

const std::vector<QString>& AppAliases::linuxIDs(const QString& bundleID) {
    static const QHash<QString, const std::vector<QString>*> byBundleID = [] {
        QHash<QString, const std::vector<QString>*> map;
        for (const Alias& alias : table()) {
            map.insert(QString::fromLatin1(alias.bundleID), &alias.linuxIDs);
        }
        return map;
    }();
    // The result is a reference, so an unlisted id needs an empty vector that outlives the call.
    static const std::vector<QString> none;
    const auto* ids = byBundleID.value(bundleID, nullptr);
    return ids ? *ids : none;
}

std::optional<QString> AppAliases::bundleID(const QString& linuxID) {
    static const QHash<QString, QString> byLinuxID = [] {
        QHash<QString, QString> map;
        for (const Alias& alias : table()) {
            for (const QString& id : alias.linuxIDs) {
                // insert() replaces an earlier value, so a Linux id listed under two bundle ids
                // would resolve to the later row.
                map.insert(id, QString::fromLatin1(alias.bundleID));
            }
        }
        return map;
    }();
    if (const auto found = byLinuxID.constFind(linuxID); found != byLinuxID.constEnd()) {
        return *found;
    }
    return std::nullopt;
}

bool AppAliases::followsDesktop(const QString& bundleID) {
    return roleOf(bundleID).has_value();
}

std::optional<QString> AppAliases::standIn(const QString& id, const DesktopDefaults& defaults,
                                           const std::function<bool(const QString&)>& installed) {
    std::optional<DesktopRole> role = roleOf(id);
    // The bundle id whose table row supplies the candidates. For "thunar" the role comes from
    // com.apple.finder, so the group becomes that id and the other file managers in its row are
    // tried.
    QString group = id;
    if (!role) {
        if (const std::optional<QString> named = bundleID(id)) {
            role = roleOf(*named);
            group = *named;
        }
    }
    if (!role) {
        return std::nullopt;
    }
    // The settings case yields a temporary, which makes the whole expression a copy; binding it to
    // a const reference keeps that copy alive to the end of the function.
    const std::optional<QString>& named = *role == DesktopRole::webBrowser    ? defaults.webBrowser
                                          : *role == DesktopRole::fileManager ? defaults.fileManager
                                                                              : std::optional<QString>();
    // A default equal to `id` is passed over, since the answer has to be a different application.
    if (named && *named != id && installed(*named)) {
        return named;
    }
    // Safari's row has no Linux ids, so browsers need their own list. For the same reason the
    // browser role is reached only through the bundle id itself: "firefox" leads to no role.
    const std::vector<QString>& usual = *role == DesktopRole::webBrowser ? usualBrowsers() : linuxIDs(group);
    for (const QString& candidate : usual) {
        if (candidate != id && installed(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace tessarune
