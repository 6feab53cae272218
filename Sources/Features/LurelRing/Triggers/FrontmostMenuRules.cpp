/*
 * Answers questions about the application in front from profile and menu lists the caller passes
 * in, keeping nothing between calls. The result of resolve feeds override, which looks at the
 * profile's entry mode to decide whether that menu opens at once. The scans of the profiles stop
 * at the first match, so list order matters. logShape stands apart and turns an action into log
 * text.
 */
#include "Features/LurelRing/Triggers/FrontmostMenuRules.hpp"

#include "Data/Models/Action.hpp"
#include "Data/Models/MacroStep.hpp"
#include "Features/LurelRing/Browser/BrowserSiteReader.hpp"
#include "Utilities/EnumText.hpp"

#include <QUrl>

namespace tessarune::FrontmostMenuRules {

std::optional<FrontmostAppMenu> resolve(const std::optional<QString>& appKey, const std::vector<Profile>& profiles,
                                        const std::vector<Menu>& menus, const BrowserSiteReading& sites) {
    if (!appKey) {
        return std::nullopt;
    }
    // A browser whose current site has no menu falls through to the ordinary application lookup
    // below.
    if (sites.isKnownBrowser(appKey)) {
        const std::optional<QString> domain = sites.domain(*appKey);
        if (const std::optional<Menu> site = Menu::domainMenu(appKey, domain, profiles, menus)) {
            const Profile* owner = nullptr;
            for (const Profile& profile : profiles) {
                if (profile.id() == site->profileID) {
                    owner = &profile;
                    break;
                }
            }
            FrontmostAppMenu record;
            record.id = site->id();
            // If no profile has the menu's profileID, the menu's own name and the given key stand
            // in and there is no centre label. An owner without an application key still gives its
            // name, paired with the given key.
            record.name = owner ? owner->name : site->name;
            record.bundleID = owner && owner->appBundleID ? owner->appBundleID : appKey;
            record.coreLabel = owner ? owner->coreLabel : std::nullopt;
            return record;
        }
    }
    const std::optional<QUuid> menuID = Menu::appProfileMenuID(appKey, profiles);
    if (!menuID) {
        return std::nullopt;
    }
    // The menu id and the profile come from two separate lookups, so finding one is not taken as
    // proof of the other before the pointer is used.
    const Profile* profile = Menu::firstProfile(*appKey, profiles);
    if (!profile) {
        return std::nullopt;
    }
    return FrontmostAppMenu{*menuID, profile->name, profile->appBundleID, profile->coreLabel};
}

std::optional<QUuid> override(const std::optional<FrontmostAppMenu>& resolved, const std::optional<QString>& appKey,
                              const std::optional<Profile>& profileForKey) {
    if (!resolved || !appKey || !profileForKey) {
        return std::nullopt;
    }
    if (profileForKey->ringEntry == RingEntryMode::direct) {
        return resolved->id;
    }
    return std::nullopt;
}

std::optional<QUuid> defaultMenuID(const std::vector<Profile>& profiles) {
    for (const Profile& profile : profiles) {
        // The first profile without an application key settles the answer. If it has neither a
        // default nor any menu, the result is empty and later profiles are not looked at.
        if (profile.appBundleID) {
            continue;
        }
        if (profile.defaultMenuID) {
            return profile.defaultMenuID;
        }
        if (!profile.menuIDs.empty()) {
            return profile.menuIDs.front();
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> editBundleID(const std::optional<QUuid>& profileID, const std::vector<Profile>& profiles) {
    if (!profileID) {
        return std::nullopt;
    }
    for (const Profile& profile : profiles) {
        if (profile.id() == *profileID) {
            return profile.appBundleID;
        }
    }
    return std::nullopt;
}

QString logShape(const Action& action) {
    const QString kind = toText(action.kind());
    if (const auto* text = action.as<Action::Text>()) {
        return QStringLiteral("%1(length=%2)").arg(kind).arg(text->text.size());
    }
    if (const auto* url = action.as<Action::UrlOpen>()) {
        const QUrl parsed(url->url);
        const QString host = parsed.host();
        // Passing the three strings to one arg call fills them in a single pass, so a percent sign
        // in one is not read as a placeholder. A mailto URL has no host and shows a dash.
        return QStringLiteral("%1(scheme=%2 host=%3)")
            .arg(kind, parsed.scheme(), host.isEmpty() ? QStringLiteral("-") : host);
    }
    if (const auto* macro = action.as<Action::Macro>()) {
        return QStringLiteral("%1(steps=%2)").arg(kind).arg(macro->steps.size());
    }
    if (action.as<Action::Keystroke>()) {
        return action.isEmptyKeystroke() ? QStringLiteral("%1(empty)").arg(kind) : kind;
    }
    return kind;
}

} // namespace tessarune::FrontmostMenuRules
