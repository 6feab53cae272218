#include "Data/Models/Menu.hpp"

#include "Data/Models/ValueHash.hpp"
#include "Utilities/TextNormalization.hpp"
#include "Utilities/JsonReader.hpp"
#include "Utilities/Punycode.hpp"

#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace tessarune {

size_t qHash(MenuType type, size_t seed) noexcept {
    return hashEnumText(type, seed);
}

Menu::Menu(const QUuid& id, const QUuid& profileID, QString name, MenuType type,
           std::optional<LurelIcon> icon, std::vector<MenuItem> items, std::vector<Trigger> triggers,
           std::optional<QString> urlDomain)
    : profileID(profileID)
    , name(std::move(name))
    , type(type)
    , icon(std::move(icon))
    , items(std::move(items))
    , triggers(std::move(triggers))
    , urlDomain(std::move(urlDomain))
    , m_id(id) {}

LurelIcon Menu::displayIcon() const {
    if (icon) {
        return *icon;
    }
    return LurelIcon::sfSymbol(type == MenuType::pie ? QStringLiteral("circle.grid.cross")
                                                     : QStringLiteral("list.bullet"));
}

std::vector<QUuid> Menu::referencedMenuIDs() const {
    std::vector<QUuid> ids;
    for (const MenuItem& item : items) {
        if (const auto* open = item.action.as<Action::OpenMenu>()) {
            ids.push_back(open->menuID);
        }
    }
    return ids;
}

std::optional<Menu> Menu::resolveSubmenu(const QUuid& id, const std::vector<Menu>& menus) {
    for (const Menu& menu : menus) {
        if (menu.id() == id) {
            return menu;
        }
    }
    return std::nullopt;
}

bool Menu::hasCycle(const QUuid& start, const std::vector<Menu>& menus) {
    QHash<QUuid, const Menu*> lookup;
    for (const Menu& menu : menus) {
        if (!lookup.contains(menu.id())) {
            lookup.insert(menu.id(), &menu);
        }
    }

    // Depth-first search with an explicit stack, so a long chain of sub-menus cannot exhaust the
    // call stack.
    struct Frame {
        QUuid id;
        std::vector<QUuid> targets;
        size_t next = 0;
    };
    QSet<QUuid> onPath;
    QSet<QUuid> done;
    std::vector<Frame> stack;

    // Returns true when `id` closes a cycle; pushes a frame when it needs expanding.
    const auto enter = [&](const QUuid& id) {
        if (onPath.contains(id)) {
            return true;
        }
        if (done.contains(id)) {
            return false;
        }
        const auto found = lookup.constFind(id);
        if (found == lookup.cend()) {
            return false;
        }
        onPath.insert(id);
        stack.push_back(Frame{id, found.value()->referencedMenuIDs()});
        return false;
    };

    if (enter(start)) {
        return true;
    }
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.targets.size()) {
            const QUuid target = top.targets[top.next++];
            if (enter(target)) {
                return true;
            }
            continue;
        }
        onPath.remove(top.id);
        done.insert(top.id);
        stack.pop_back();
    }
    return false;
}

std::vector<QUuid> Menu::openableTargets(const Menu& host, const QUuid& itemID, const std::vector<Menu>& menus) {
    // One pass over the graph instead of a cycle search per candidate. Let G be the menus with the
    // item's own target left out. When a cycle is reachable from the host in G, every target leaves
    // one reachable. Otherwise a target closes a cycle exactly when it leads back to the host, or to
    // a cycle of its own, in G.
    std::vector<const Menu*> nodes{&host};
    QHash<QUuid, int> index{{host.id(), 0}};
    for (const Menu& other : menus) {
        if (!index.contains(other.id())) {
            index.insert(other.id(), int(nodes.size()));
            nodes.push_back(&other);
        }
    }
    const size_t count = nodes.size();
    std::vector<std::vector<int>> incoming(count);
    std::vector<int> outDegree(count, 0);
    for (size_t from = 0; from < count; ++from) {
        for (const MenuItem& item : nodes[from]->items) {
            if (from == 0 && item.id() == itemID) {
                continue;
            }
            const auto* open = item.action.as<Action::OpenMenu>();
            if (!open) {
                continue;
            }
            const auto to = index.constFind(open->menuID);
            if (to != index.constEnd()) {
                incoming[size_t(*to)].push_back(int(from));
                ++outDegree[from];
            }
        }
    }
    // Peel the menus that reach no cycle: those whose every target was peeled already.
    std::vector<bool> reachesNoCycle(count, false);
    std::vector<int> ready;
    for (size_t i = 0; i < count; ++i) {
        if (outDegree[i] == 0) {
            ready.push_back(int(i));
        }
    }
    while (!ready.empty()) {
        const int node = ready.back();
        ready.pop_back();
        reachesNoCycle[size_t(node)] = true;
        for (const int source : incoming[size_t(node)]) {
            if (--outDegree[size_t(source)] == 0) {
                ready.push_back(source);
            }
        }
    }
    std::vector<QUuid> out;
    if (!reachesNoCycle[0]) {
        return out;
    }
    // The menus that lead back to the host.
    std::vector<bool> reachesHost(count, false);
    std::vector<int> walk{0};
    reachesHost[0] = true;
    while (!walk.empty()) {
        const int node = walk.back();
        walk.pop_back();
        for (const int source : incoming[size_t(node)]) {
            if (!reachesHost[size_t(source)]) {
                reachesHost[size_t(source)] = true;
                walk.push_back(source);
            }
        }
    }
    for (size_t node = 1; node < count; ++node) {
        const Menu& candidate = *nodes[node];
        if (candidate.profileID == host.profileID && reachesNoCycle[node] && !reachesHost[node]) {
            out.push_back(candidate.id());
        }
    }
    return out;
}

bool Menu::mayOpen(const Menu& host, const QUuid& itemID, const QUuid& target, const std::vector<Menu>& menus) {
    const std::vector<QUuid> targets = openableTargets(host, itemID, menus);
    return std::find(targets.begin(), targets.end(), target) != targets.end();
}

std::vector<Menu> Menu::orphanMenus(const std::vector<Profile>& profiles, const std::vector<Menu>& menus) {
    QSet<QUuid> referenced;
    for (const Profile& profile : profiles) {
        for (const QUuid& id : profile.menuIDs) {
            referenced.insert(id);
        }
        if (profile.defaultMenuID) {
            referenced.insert(*profile.defaultMenuID);
        }
    }
    std::vector<Menu> orphans;
    for (const Menu& menu : menus) {
        if (!referenced.contains(menu.id())) {
            orphans.push_back(menu);
        }
    }
    return orphans;
}

namespace {

// An IPv6 literal, in brackets or bare, as its one bracketed form; absent when the text is none.
std::optional<QString> ipv6Host(const QString& text) {
    const bool bracketed = text.startsWith(u'[') && text.endsWith(u']');
    if (!bracketed && text.count(u':') < 2) {
        return std::nullopt;
    }
    QUrl probe;
    probe.setHost(text, QUrl::StrictMode);
    const QString host = probe.isValid() ? probe.host() : QString();
    // A zone (fe80::1%eth0) is never part of a tab's address, and a bracketed future form is no host.
    if (!host.contains(u':') || host.contains(u'%')) {
        return std::nullopt;
    }
    return QLatin1Char('[') + host + QLatin1Char(']');
}

// Whether `host` is made of what a tab's host may hold beyond QUrl's limits: labels of letters (of
// any script, already folded), digits, hyphens and underscores, none of them empty.
bool isPlainHost(const QString& host) {
    const QList<uint> codePoints = host.toUcs4();
    const bool plain = std::all_of(codePoints.cbegin(), codePoints.cend(), [](uint c) {
        if (c < 0x80) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        }
        return (QChar::isLetterOrNumber(char32_t(c)) || QChar::isMark(char32_t(c))) && QChar::toLower(char32_t(c)) == c;
    });
    return plain && !host.isEmpty() && !host.contains(QLatin1String(".."));
}

// `text` in compatibility form and lower case, as a host is folded. Lowering can make what the
// compatibility form composes ("W" and a ring above has no composed capital; "w" and the ring do), and
// that form can give capitals ("\u3392" is "MHz"): both run again until nothing changes, so that the
// folded text folds to itself.
QString foldedLikeAHost(const QString& text) {
    QString folded = text.normalized(QString::NormalizationForm_KC);
    constexpr int mostRounds = 4; // a bound: no character needs more than a second round
    for (int round = 0; round < mostRounds; ++round) {
        QString next = folded.toLower().normalized(QString::NormalizationForm_KC);
        if (next == folded) {
            break;
        }
        folded = std::move(next);
    }
    return folded;
}

// `host` with each punycode ("xn--") label in its Unicode form, folded as a typed site is; absent when
// one of them is no punycode, or encodes nothing beyond ASCII (no browser writes that), or folds into
// more than one label.
std::optional<QString> withPunycodeDecoded(const QString& host) {
    QStringList labels = host.split(u'.');
    for (QString& label : labels) {
        if (!label.startsWith(QLatin1String("xn--"), Qt::CaseInsensitive)) {
            continue;
        }
        const std::optional<QString> decoded = decodePunycode(QStringView(label).mid(4));
        if (!decoded) {
            return std::nullopt;
        }
        const QString folded = foldedLikeAHost(*decoded);
        const bool beyondAscii = std::any_of(folded.cbegin(), folded.cend(), [](QChar c) { return c.unicode() >= 0x80; });
        if (!beyondAscii || folded.contains(u'.')) {
            return std::nullopt;
        }
        label = folded;
    }
    return labels.join(u'.');
}

// The host a browser's tab would show for `text`, folded as the URL parser folds a host (case,
// compatibility forms, characters it ignores) and in its Unicode form whatever the top-level domain;
// absent when a tab's address cannot hold it (white space, control and direction characters, symbols
// a host does not take, an empty label).
std::optional<QString> tabHost(const QString& text) {
    if (text.startsWith(u'[')) {
        return ipv6Host(text);
    }
    QUrl probe;
    probe.setHost(text, QUrl::StrictMode);
    const QString ascii = probe.isValid() ? probe.host(QUrl::EncodeUnicode) : QString();
    if (ascii.isEmpty()) {
        // QUrl holds to the DNS limits (a label of 63 characters, or one whose punycode is longer, no
        // hyphen at either end) that a browser's address does not: a plain host of letters (of any
        // script, already folded), digits, hyphens and underscores stays. A browser's address gives
        // such a long Unicode label in its punycode form, which QUrl does not read either: it is
        // decoded here, so that both forms of the host are one site.
        const std::optional<QString> unicode = withPunycodeDecoded(text);
        if (unicode && isPlainHost(*unicode)) {
            return unicode;
        }
        return std::nullopt;
    }
    const QString unicode = QUrl::fromAce(ascii.toLatin1(), QUrl::IgnoreIDNWhitelist);
    return unicode.isEmpty() ? ascii : unicode;
}

// `text` without any leading "www." and without dots at either end, taken off in turn until neither
// is left ("www." is nothing, ".www.shop" is "shop").
QString withoutWwwAndDots(QString text) {
    for (;;) {
        const qsizetype before = text.size();
        if (text.startsWith(QLatin1String("www."))) {
            text.remove(0, 4);
        }
        qsizetype begin = 0;
        qsizetype end = text.size();
        while (begin < end && text[begin] == u'.') {
            ++begin;
        }
        while (end > begin && text[end - 1] == u'.') {
            --end;
        }
        text = text.mid(begin, end - begin);
        if (text.size() == before) {
            return text;
        }
    }
}

} // namespace

std::optional<QString> Menu::normalizedDomain(const QString& text) {
    // Compatibility forms first (fullwidth letters and dots), so that a typed "ｗｗｗ．" is dropped too.
    QString domain = foldedLikeAHost(trimWhitespaceAndNewlines(text));
    if (domain.isEmpty()) {
        return std::nullopt;
    }
    const QUrl url(domain, QUrl::TolerantMode);
    const QString host = url.isValid() ? url.host(QUrl::EncodeUnicode) : QString();
    if (!host.isEmpty()) {
        domain = host.contains(u':') ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    } else {
        // QUrl refuses some hosts an address may still carry (a label over 63 characters): its
        // scheme goes too, so that the host is what is left, not the scheme.
        static const QRegularExpression scheme(QStringLiteral("^[a-z][a-z0-9+.-]*://"));
        if (const QRegularExpressionMatch found = scheme.match(domain); found.hasMatch()) {
            domain.remove(0, found.capturedLength());
        }
        if (const qsizetype slash = domain.indexOf(u'/'); slash >= 0) {
            domain.truncate(slash);
        }
        if (const qsizetype at = domain.lastIndexOf(u'@'); at >= 0) {
            domain.remove(0, at + 1);
        }
        // An IPv6 address keeps its colons; its port, after the bracket, goes.
        const qsizetype bracket = domain.startsWith(u'[') ? domain.indexOf(u']') : -1;
        if (bracket > 0) {
            domain.truncate(bracket + 1);
        } else if (const std::optional<QString> address = ipv6Host(domain)) {
            domain = *address;
        } else if (const qsizetype colon = domain.indexOf(u':'); colon >= 0) {
            domain.truncate(colon);
        }
    }
    // A site is stored normalised and normalised again when it is compared, so the result must be its
    // own normal form: every leading "www." and edge dot goes, also one that the host's folding brings
    // to the front (a soft hyphen or a zero-width space it drops), until nothing changes.
    constexpr int mostRounds = 8; // a bound: a host folded once folds to itself
    for (int round = 0; round < mostRounds; ++round) {
        const QString bare = withoutWwwAndDots(domain);
        if (bare.isEmpty()) {
            return std::nullopt;
        }
        // Only what a tab can have: anything else would be stored and never match.
        std::optional<QString> host = tabHost(bare);
        if (!host || *host == bare) {
            return host;
        }
        domain = std::move(*host);
    }
    const QString bare = withoutWwwAndDots(domain);
    return bare.isEmpty() ? std::nullopt : tabHost(bare);
}

std::optional<QString> Menu::storedSite(const std::optional<QString>& site) {
    if (!site) {
        return std::nullopt;
    }
    std::optional<QString> normalized = normalizedDomain(*site);
    return normalized ? std::move(normalized) : site;
}

const Profile* Menu::firstProfile(const QString& bundleID, const std::vector<Profile>& profiles) {
    for (const Profile& profile : profiles) {
        if (profile.appBundleID && nfcEquals(*profile.appBundleID, bundleID)) {
            return &profile;
        }
    }
    return nullptr;
}

std::optional<Menu> Menu::domainMenu(const std::optional<QString>& frontmostBundleID,
                                     const std::optional<QString>& domain,
                                     const std::vector<Profile>& profiles, const std::vector<Menu>& menus) {
    if (!frontmostBundleID || !domain || domain->isEmpty()) {
        return std::nullopt;
    }
    const Profile* profile = firstProfile(*frontmostBundleID, profiles);
    if (!profile) {
        return std::nullopt;
    }
    for (const Menu& menu : menus) {
        if (menu.profileID != profile->id() || !menu.urlDomain) {
            continue;
        }
        if (*menu.urlDomain == *domain) {
            return menu;
        }
    }
    return std::nullopt;
}

std::optional<QUuid> Menu::appProfileMenuID(const std::optional<QString>& frontmostBundleID,
                                            const std::vector<Profile>& profiles) {
    if (!frontmostBundleID) {
        return std::nullopt;
    }
    const Profile* profile = firstProfile(*frontmostBundleID, profiles);
    if (!profile) {
        return std::nullopt;
    }
    if (profile->defaultMenuID) {
        return profile->defaultMenuID;
    }
    if (!profile->menuIDs.empty()) {
        return profile->menuIDs.front();
    }
    return std::nullopt;
}

bool Menu::operator==(const Menu& other) const {
    return m_id == other.m_id && profileID == other.profileID && nfcEquals(name, other.name) &&
           type == other.type && icon == other.icon && items == other.items && triggers == other.triggers &&
           nfcEquals(urlDomain, other.urlDomain);
}

size_t qHash(const Menu& menu, size_t seed) noexcept {
    seed = qHash(menu.id(), seed);
    seed = qHash(menu.profileID, seed);
    seed = nfcHash(menu.name, seed);
    seed = qHash(menu.type, seed);
    seed = hashOptional(menu.icon, seed);
    seed = hashList(menu.items, seed);
    seed = hashList(menu.triggers, seed);
    return nfcHash(menu.urlDomain, seed);
}

JsonValue Menu::toJson() const {
    JsonValue json{{"id", jsonUuid(m_id)},
                   {"profileID", jsonUuid(profileID)},
                   {"name", jsonString(name)},
                   {"type", jsonEnum(type)}};
    putOptional(json, "icon", icon, [](const LurelIcon& i) { return i.toJson(); });
    JsonValue itemsJson = JsonValue::array();
    for (const MenuItem& item : items) {
        itemsJson.push_back(item.toJson());
    }
    json["items"] = std::move(itemsJson);
    JsonValue triggersJson = JsonValue::array();
    for (const Trigger& trigger : triggers) {
        triggersJson.push_back(trigger.toJson());
    }
    json["triggers"] = std::move(triggersJson);
    putOptional(json, "urlDomain", urlDomain);
    return json;
}

Menu Menu::fromJson(const JsonReader& reader) {
    const QUuid id = reader.uuid("id");
    const QUuid profileID = reader.uuid("profileID");
    QString name = reader.string("name");
    const MenuType type = reader.optEnum<MenuType>("type").value_or(MenuType::pie);
    auto icon = reader.opt("icon", LurelIcon::fromJson);
    auto items = reader.opt("items", [](const JsonReader& r) { return r.array(MenuItem::fromJson); })
                     .value_or(std::vector<MenuItem>{});
    auto triggers = reader.opt("triggers", [](const JsonReader& r) { return r.array(Trigger::fromJson); })
                        .value_or(std::vector<Trigger>{});
    auto urlDomain = reader.optString("urlDomain");
    return Menu(id, profileID, std::move(name), type, std::move(icon), std::move(items), std::move(triggers),
                std::move(urlDomain));
}

namespace {

// One empty vector for every default: nothing is allocated for it.
const std::shared_ptr<const std::vector<MenuItem>>& noItems() {
    static const auto empty = std::make_shared<const std::vector<MenuItem>>();
    return empty;
}

} // namespace

SharedMenuItems::SharedMenuItems() : m_items(noItems()) {}

SharedMenuItems::SharedMenuItems(std::vector<MenuItem> items)
    : m_items(std::make_shared<const std::vector<MenuItem>>(std::move(items))) {}

SharedMenuItems::SharedMenuItems(std::shared_ptr<const std::vector<MenuItem>> items) : m_items(std::move(items)) {}

SharedMenuItems SharedMenuItems::of(const SharedMenu& menu) {
    return SharedMenuItems(std::shared_ptr<const std::vector<MenuItem>>(menu, &menu->items));
}

SharedMenuItems SharedMenuItems::slotOrdered(const SharedMenu& menu) {
    return MenuItem::isSlotOrdered(menu->items) ? of(menu) : SharedMenuItems(MenuItem::slotOrdered(menu->items));
}

} // namespace tessarune
