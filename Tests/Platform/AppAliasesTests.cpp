/*
 * Checks which installed application takes the place of a stored id. standIn gets the id, the
 * desktop's default applications and a function that tells what is installed, and the table runs
 * it with two made-up desktops. The last checks cover which ids follow the desktop and that a
 * usual browser is no alias of a named one.
 */
#include "Platform/AppAliases.hpp"

#include <QSet>

#include <gtest/gtest.h>

using namespace tessarune;

TEST(AppAliases, StandInsFollowTheDesktopsDefaultsThenTheUsualApplications) {
    const auto installedOf = [](std::initializer_list<const char*> ids) {
        QSet<QString> set;
        for (const char* id : ids) {
            set.insert(QString::fromLatin1(id));
        }
        // The set is copied into the returned function, because the local one is gone by the time
        // the cases run.
        return [set](const QString& id) { return set.contains(id); };
    };
    const DesktopDefaults named{QStringLiteral("chromium"), QStringLiteral("nemo")};
    // Two browsers and two file managers are installed here, so the result shows the order: with
    // `named` the finder id gives nemo, with no defaults it gives org.gnome.Nautilus.
    const auto gnome = installedOf({"firefox-esr", "chromium", "org.gnome.Nautilus", "nemo", "gnome-control-center"});
    const auto bare = installedOf({"org.kde.dolphin", "systemsettings"});
    const struct {
        const char* id;
        DesktopDefaults defaults;
        std::function<bool(const QString&)> installed;
        std::optional<QString> standIn;
    } cases[] = {
        {"com.apple.Safari", named, gnome, QStringLiteral("chromium")},
        {"com.apple.Safari", {}, gnome, QStringLiteral("firefox-esr")},          // no answer: the usual one
        {"com.apple.Safari", {QStringLiteral("opera"), std::nullopt}, gnome, QStringLiteral("firefox-esr")}, // not installed
        {"com.apple.Safari", {}, bare, std::nullopt},
        {"com.apple.finder", named, gnome, QStringLiteral("nemo")},
        {"com.apple.finder", {}, gnome, QStringLiteral("org.gnome.Nautilus")},
        {"com.apple.finder", {}, bare, QStringLiteral("org.kde.dolphin")},
        {"org.gnome.Nautilus", {}, bare, QStringLiteral("org.kde.dolphin")},    // a stored id that is gone
        {"com.apple.systempreferences", named, gnome, QStringLiteral("gnome-control-center")},
        {"com.apple.systempreferences", named, bare, QStringLiteral("systemsettings")},
        {"com.apple.Music", named, gnome, std::nullopt},
        {"com.google.Chrome", named, gnome, std::nullopt},
        {"firefox", named, gnome, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppAliases::standIn(QString::fromLatin1(c.id), c.defaults, c.installed), c.standIn) << c.id;
    }
    EXPECT_TRUE(AppAliases::followsDesktop(QStringLiteral("com.apple.Safari")));
    EXPECT_FALSE(AppAliases::followsDesktop(QStringLiteral("com.apple.Music")));
    EXPECT_FALSE(AppAliases::bundleID(QStringLiteral("firefox-esr"))) << "the usual browsers are no alias of a named one";
}
