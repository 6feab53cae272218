#include "Platform/AppAliases.hpp"

#include <QHash>

#include <utility>

namespace tessarune {

namespace {

struct Alias {
    const char* bundleID;
    std::vector<QString> linuxIDs;
};

const std::vector<Alias>& table() {
    static const std::vector<Alias> aliases{
        // The system's own applications: the desktop's counterpart.
        {"com.apple.finder",
         {QStringLiteral("org.gnome.Nautilus"), QStringLiteral("org.kde.dolphin"), QStringLiteral("thunar"),
          QStringLiteral("nemo"), QStringLiteral("caja"), QStringLiteral("pcmanfm")}},
        {"com.apple.systempreferences",
         {QStringLiteral("org.gnome.Settings"), QStringLiteral("gnome-control-center"), QStringLiteral("systemsettings"),
          QStringLiteral("xfce-settings-manager"), QStringLiteral("cinnamon-settings")}},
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

} // namespace

const std::vector<QString>& AppAliases::linuxIDs(const QString& bundleID) {
    static const QHash<QString, const std::vector<QString>*> byBundleID = [] {
        QHash<QString, const std::vector<QString>*> map;
        for (const Alias& alias : table()) {
            map.insert(QString::fromLatin1(alias.bundleID), &alias.linuxIDs);
        }
        return map;
    }();
    static const std::vector<QString> none;
    const auto* ids = byBundleID.value(bundleID, nullptr);
    return ids ? *ids : none;
}

std::optional<QString> AppAliases::bundleID(const QString& linuxID) {
    static const QHash<QString, QString> byLinuxID = [] {
        QHash<QString, QString> map;
        for (const Alias& alias : table()) {
            for (const QString& id : alias.linuxIDs) {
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

} // namespace tessarune
