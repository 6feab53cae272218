#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Models/Menu.hpp"
#include "Data/Models/Profile.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/TestArtifacts.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <optional>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace site_field_e2e {

const QString siteMenu = u"Site Menu"_s;

using live::key;

// The site of the menu named `siteMenu`, as the store file holds it now; "(no menu)" when there is none.
std::optional<QString> storedSite(MenuStore& store) {
    for (const Menu& menu : test::awaitTask(store.allMenus())) {
        if (menu.name == siteMenu) {
            return menu.urlDomain;
        }
    }
    return u"(no menu)"_s;
}

// Prints the text of the application's first text field of that name, as a screen reader reads it.
// Arguments: application name, the field's name.
constexpr const char* fieldTextScript = R"PY(
app_name, name = sys.argv[1], sys.argv[2]
for (node, n, role, _) in elements(app_name):
    if role == "text" and n == name:
        text = node.queryText()
        print("TEXT[%s]" % text.getText(0, text.characterCount))
        break
)PY";

QString fieldText(live::AccessibilityBus& bus, const QString& name) {
    QString output;
    bus.run(fieldTextScript, {u"Tessarune"_s, name}, output);
    const qsizetype at = output.indexOf(u"TEXT["_s);
    if (at < 0) {
        return u"(no field)"_s;
    }
    const QString line = output.mid(at + 5).section(u'\n', 0, 0);
    return line.left(line.lastIndexOf(u']'));
}

} // namespace site_field_e2e

// A site pasted into the real Settings site field and committed with Return is stored only as a host
// a browser's tab can have: fullwidth letters folded, an IPv6 address in its bracketed form. A line
// feed, a space or a right-to-left override, which no tab's address holds, and a site longer than a
// host can be are refused with a line that says why, and the site stored before stays; a blank field
// removes it.
TEST(SiteFieldEndToEnd, ASitePastedInTheFieldIsStoredAsATabsHostOrNotAtAll) {
    live::StartedProgram started;
    ASSERT_NO_FATAL_FAILURE(started.start(live::StartedProgram::FirstRun::finished));
    // A browser's profile with one menu, beside the global profile the first launch seeded, read by
    // the next launch.
    MenuStore& store = started.menus();
    ASSERT_TRUE(live::waitUntil([&] { return !test::awaitTask(store.allProfiles()).empty(); }));
    started.program->process().terminate();
    ASSERT_TRUE(live::waitUntil([&] { return !started.running(); }));
    const QUuid profileID = QUuid::createUuid(), menuID = QUuid::createUuid();
    test::awaitTask(store.addProfilesAndMenus({Profile(profileID, u"Firefox"_s, u"firefox-esr"_s, std::nullopt, {menuID}, menuID)},
                                              {Menu(menuID, profileID, site_field_e2e::siteMenu)}));
    started.program.emplace(started.bus.environment());
    ASSERT_TRUE(started.program->waitForLog(u"TriggerRegistry active"_s)) << qPrintable(started.log());
    ASSERT_TRUE(started.program->launchAgain()) << qPrintable(started.log());
    live::OtherClient client;
    ASSERT_TRUE(started.waitForOurActiveWindow(client).has_value());

    live::LiveInput input;
    QString output;
    const QString app = u"Tessarune"_s, field = u"text=このメニューを出すサイト（任意）"_s;
    for (const QString& row : {u"list item=Firefox 1"_s, u"list item="_s + site_field_e2e::siteMenu}) {
        const QRect at = started.bus.locate(app, {row}, output).value(row);
        ASSERT_FALSE(at.isNull()) << qPrintable(row) << "\n" << qPrintable(output);
        input.click(at.center());
    }
    const QRect at = started.bus.locate(app, {field}, output).value(field);
    ASSERT_FALSE(at.isNull()) << qPrintable(output);

    struct Case {
        const char* what;
        QString pasted; // empty: the field's text is deleted instead
        std::optional<QString> stored;
        QString refusal; // the line that tells why, for a refused site
    };
    const QString notASite = u"サイトとして使えない形のため、保存していません"_s;
    const Case cases[] = {
        {"fullwidth letters", u"\uFF53\uFF48\uFF4F\uFF50.test"_s, u"shop.test"_s, {}},
        {"a line feed", u"news\n.test"_s, u"shop.test"_s, notASite},
        {"an IPv6 address", u"http://[::1]:8080/"_s, u"[::1]"_s, {}},
        {"a space and a right-to-left override", u"my shop\u202E.test"_s, u"[::1]"_s, notASite},
        {"258 characters", QString(250, u'a') + u".example"_s, u"[::1]"_s,
         u"253 文字より長いサイトは使えないため、保存していません"_s},
        {"a blank field", QString(), std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(live::focusAndSelectAll(started.bus, input, app, field, at.center(), output)) << qPrintable(output);
        if (c.pasted.isEmpty()) {
            input.chord({live::key(51) /* BackSpace */});
        } else {
            QGuiApplication::clipboard()->setText(c.pasted);
            input.chord({live::key(55) /* Ctrl */, live::key(9) /* V */});
        }
        input.chord({live::key(36) /* Return */});
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(live::waitUntil([&] { return site_field_e2e::storedSite(store) == c.stored; }))
                << qPrintable(site_field_e2e::storedSite(store).value_or(u"(none)"_s)) << "\n" << qPrintable(started.log());
            // The field shows what is stored: the host, or nothing.
            EXPECT_TRUE(live::waitUntil([&] { return site_field_e2e::fieldText(started.bus, u"このメニューを出すサイト（任意）"_s) == c.stored.value_or(QString()); }))
                << qPrintable(site_field_e2e::fieldText(started.bus, u"このメニューを出すサイト（任意）"_s));
        } else {
            // Refused at once, with no write: once the line shows, the store holds what it held.
            const QString line = u"label="_s + c.refusal;
            EXPECT_FALSE(started.bus.locate(app, {line}, output).value(line).isNull()) << qPrintable(output);
            EXPECT_EQ(site_field_e2e::storedSite(store), c.stored);
        }
        QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/site-field-"_s +
                                                              QString::number(&c - cases) + u".png"_s);
    }
}
