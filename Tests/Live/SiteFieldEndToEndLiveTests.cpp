#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/SiteMenu.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Models/Menu.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/TestArtifacts.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <optional>

#include <unistd.h>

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
    live::LiveInput input;
    ASSERT_NO_FATAL_FAILURE(live::openSiteMenu(started, input, site_field_e2e::siteMenu));
    MenuStore& store = started.menus();
    QString output;
    const QString app = u"Tessarune"_s, field = u"text=このメニューを出すサイト（任意）"_s;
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

namespace site_field_reader_e2e {

// What a screen reader is told of the site block once it matches: the field's description, the read
// button's states, and how many elements anywhere bear `reason` as their name. Prints FIELD[...],
// BUTTON[...] and NAMED[...]. Arguments: application name, the field's name, the description waited
// for, the read button's name waited for, the reason.
constexpr const char* heardScript = R"PY(
app_name, field_name, description, button_name, reason = sys.argv[1:6]

def heard(found):
    field = [node for (node, name, role, _) in found if role == "text" and name == field_name]
    button = [node for (node, name, role, _) in found if role == "push button" and name == button_name]
    if not field or not button:
        return None
    states = sorted(pyatspi.stateToString(s) for s in button[0].getState().getStates())
    return field[0].description, " ".join(states), len([1 for (_, name, _, _) in found if name == reason])

def matches(found):
    try:
        told = heard(found)
    except Exception:
        return False
    return told is not None and told[0] == description

told = again(lambda: heard(poll(app_name, matches)))
if told is not None:
    print("FIELD[%s]" % told[0])
    print("BUTTON[%s]" % told[1])
    print("NAMED[%d]" % told[2])
)PY";

struct Heard {
    QString field;
    QStringList button;
    int named = -1;
};

Heard heard(live::AccessibilityBus& bus, const QString& description, const QString& button, const QString& reason) {
    QString output;
    bus.run(heardScript, {u"Tessarune"_s, u"このメニューを出すサイト（任意）"_s, description, button, reason}, output);
    const auto part = [&](const QString& key) {
        const qsizetype at = output.indexOf(key + u'[');
        return at < 0 ? u"(not heard) "_s + output : output.mid(at + key.size() + 1).section(u'\n', 0, 0).chopped(1);
    };
    return {part(u"FIELD"_s), part(u"BUTTON"_s).split(u' '), part(u"NAMED"_s).toInt()};
}

} // namespace site_field_reader_e2e

// A screen reader meets the real site field: refused, the field tells why as its description, and
// once the clear button ends the refusal, neither the reason nor its notification stays. While the browser is
// read, the read button is heard busy and unavailable (it keeps the keys, but takes no press).
TEST(SiteFieldEndToEnd, AReaderHearsWhyTheFieldRefusedAndThatTheReadButtonWaits) {
    // A window of the profile's browser whose process is not on the accessibility bus, under
    // Settings: the read waits for it until its limit.
    live::OtherClient client;
    live::ProbeWindow window(client, "firefox-esr", "Firefox-esr", std::uint32_t(::getpid()));
    live::StartedProgram started;
    live::LiveInput input;
    ASSERT_NO_FATAL_FAILURE(live::openSiteMenu(started, input, site_field_e2e::siteMenu));
    QString output;
    const QString app = u"Tessarune"_s, field = u"text=このメニューを出すサイト（任意）"_s;
    const QString readButton = u"いま開いてるサイトを読む"_s;
    const QMap<QString, QRect> at = started.bus.locate(app, {field, readButton}, output);
    ASSERT_EQ(at.size(), 2) << qPrintable(output);
    const QString tooLong = u"253 文字より長いサイトは使えないため、保存していません"_s;

    ASSERT_TRUE(live::focusAndSelectAll(started.bus, input, app, field, at.value(field).center(), output)) << qPrintable(output);
    QGuiApplication::clipboard()->setText(QString(250, u'a') + u".example"_s);
    input.chord({site_field_e2e::key(55) /* Ctrl */, site_field_e2e::key(9) /* V */});
    input.chord({site_field_e2e::key(36) /* Return */});
    const site_field_reader_e2e::Heard refused = site_field_reader_e2e::heard(started.bus, tooLong, readButton, tooLong);
    EXPECT_EQ(refused.field, tooLong) << qPrintable(started.log());

    const QString clear = u"サイト指定を外す"_s;
    const QRect clearAt = started.bus.locate(app, {clear}, output).value(clear);
    ASSERT_FALSE(clearAt.isNull()) << qPrintable(output);
    input.click(clearAt.center());
    const QString placeholder = u"例: example.com"_s; // the field's own description
    const site_field_reader_e2e::Heard mended = site_field_reader_e2e::heard(started.bus, placeholder, readButton, tooLong);
    EXPECT_EQ(mended.field, placeholder);
    EXPECT_EQ(mended.named, 0) << "the reason stays nowhere in the tree";

    input.click(at.value(readButton).center());
    const site_field_reader_e2e::Heard reading = site_field_reader_e2e::heard(started.bus, placeholder, u"読み取り中…"_s, tooLong);
    EXPECT_TRUE(reading.button.contains(u"busy"_s)) << qPrintable(reading.button.join(u' '));
    EXPECT_FALSE(reading.button.contains(u"enabled"_s) || reading.button.contains(u"sensitive"_s))
        << qPrintable(reading.button.join(u' '));
    EXPECT_TRUE(reading.button.contains(u"focusable"_s)) << qPrintable(reading.button.join(u' '));
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/site-field-reading.png"_s);
}
