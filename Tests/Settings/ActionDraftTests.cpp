/*
 * Checks the two directions of ActionDraft, the editable fields behind an Action: of fills a draft
 * from an action, and build makes an action from the fields or gives nullopt when they are
 * incomplete. A draft holds the fields of several kinds at once, and its kind decides which of
 * them build reads. The tests cover the round trip, the refusals, the handling of URLs and the
 * switch between kinds.
 */
#include "Features/Settings/ActionEditors/ActionDraft.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace {

using EmptyText = ActionDraft::EmptyText;

// Starts from default fields, so whatever fill leaves alone is still unset. The kind is set before
// fill runs.
ActionDraft draftOfKind(Action::Kind kind, const std::function<void(ActionDraft&)>& fill) {
    ActionDraft draft;
    draft.kind = kind;
    fill(draft);
    return draft;
}

} // namespace

// What every kind keeps through a draft and back, and what each kind refuses.
TEST(ActionDraft, EveryKindKeepsItsActionAndRefusesIncompleteFields) {
    const QUuid menu = QUuid::createUuid();
    // One action for each kind, with values that careless trimming would spoil, such as text with
    // spaces around it and a Shortcut named by a single space.
    const std::vector<Action> kept{
        Action::keystroke(KeyCombo(40, 0x100000)),
        Action::text(u"  spaces  "_s),
        Action::urlOpen(u"mailto:a@b.example"_s),
        Action::appLaunch(u"io.github.celluloid_player.Celluloid"_s),
        Action::openMenu(menu),
        Action::windowManagement(WindowOp::nextDisplay),
        Action::systemAction(SystemOp::keepAwakeToggle),
        Action::macro({MacroStep{Action::text(u"x"_s), 20}}),
        Action::openRing(),
        Action::deviceControl(DeviceControlSpec{u"Buds"_s, u""_s, DeviceOp::toggle}),
        Action::runShortcut(u" "_s, true),
        Action::wifiConnect(u"Home"_s),
        Action::openShortcutFolder(u"Work"_s),
    };
    // Thirteen actions against the number of kinds: a kind added to the enum fails here until it
    // gets an entry above.
    ASSERT_EQ(kept.size(), allCases<Action::Kind>().size());
    for (const Action& action : kept) {
        // Names the kind in a failure message, which the loop alone would not tell.
        SCOPED_TRACE(rawText(action.kind()).data());
        const ActionDraft draft = ActionDraft::of(action);
        EXPECT_EQ(draft.kind, action.kind());
        EXPECT_EQ(draft.build(), action);
        // formsNone changes the result for empty text alone, so these filled actions must come
        // back the same under it.
        EXPECT_EQ(draft.build(EmptyText::formsNone), action);
    }

    struct Refused {
        const char* why;
        ActionDraft draft;
    };
    // Each row lacks or spoils one thing its kind needs. The Speaker row keeps the default device
    // operation and is refused for want of an address, while the same name builds below once the
    // operation is routeInput.
    const Refused refused[] = {
        {"no combination", draftOfKind(Action::Kind::keystroke, [](ActionDraft&) {})},
        {"blank URL", draftOfKind(Action::Kind::urlOpen, [](ActionDraft& d) { d.urlValue = u" \t\u3000"_s; })},
        {"unreadable URL", draftOfKind(Action::Kind::urlOpen, [](ActionDraft& d) { d.urlValue = u"https://a b"_s; })},
        {"no application", draftOfKind(Action::Kind::appLaunch, [](ActionDraft&) {})},
        {"no menu", draftOfKind(Action::Kind::openMenu, [](ActionDraft&) {})},
        {"no device", draftOfKind(Action::Kind::deviceControl, [](ActionDraft& d) { d.deviceOp = DeviceOp::routeOutput; })},
        {"connect needs an address",
         draftOfKind(Action::Kind::deviceControl, [](ActionDraft& d) { d.deviceName = u"Speaker"_s; })},
        {"no Shortcut", draftOfKind(Action::Kind::runShortcut, [](ActionDraft& d) { d.recipePassClipboard = true; })},
        {"no network", draftOfKind(Action::Kind::wifiConnect, [](ActionDraft&) {})},
        {"no folder", draftOfKind(Action::Kind::openShortcutFolder, [](ActionDraft&) {})},
    };
    for (const Refused& row : refused) {
        EXPECT_EQ(row.draft.build(), std::nullopt) << row.why;
    }

    // Routing needs no address; the empty text is an action only where the host says so.
    const ActionDraft audio = draftOfKind(Action::Kind::deviceControl, [](ActionDraft& d) {
        d.deviceName = u"Speaker"_s;
        d.deviceOp = DeviceOp::routeInput;
    });
    EXPECT_EQ(audio.build(), Action::deviceControl({u"Speaker"_s, std::nullopt, DeviceOp::routeInput}));
    const ActionDraft empty = draftOfKind(Action::Kind::text, [](ActionDraft&) {});
    // By default an empty text still forms a text action; a host that wants none has to pass
    // formsNone.
    EXPECT_EQ(empty.build(), Action::text(QString()));
    EXPECT_EQ(empty.build(EmptyText::formsNone), std::nullopt);
}

TEST(ActionDraft, TheUrlIsTrimmedWhenBuiltAndKeptAsTypedInTheDraft) {
    ActionDraft draft = ActionDraft::of(Action::urlOpen(u"https://example.com"_s));
    // Trimming belongs to build: the two leading spaces, the trailing space and the tab go, and
    // the inner URL is untouched.
    draft.urlValue = u"  https://example.org/a \t"_s;
    EXPECT_EQ(draft.build(), Action::urlOpen(u"https://example.org/a"_s));
    EXPECT_FALSE(draft.urlIsUnreadable());

    // The space sits inside the host name, where trimming can't remove it, so the URL is refused.
    draft.urlValue = u"https://exa mple.com"_s;
    EXPECT_EQ(draft.build(), std::nullopt);
    EXPECT_TRUE(draft.urlIsUnreadable());
    EXPECT_EQ(draft.urlValue, u"https://exa mple.com"_s) << "never replaced by another URL";

    draft.urlValue.clear();
    EXPECT_FALSE(draft.urlIsUnreadable()) << "an empty field is no error";
}

TEST(ActionDraft, LoadingAnotherKindKeepsTheFieldsOfTheOthers) {
    ActionDraft draft = ActionDraft::of(Action::text(u"typed"_s));
    // load switches the kind and fills in the network name, but leaves the text field as it was.
    draft.load(Action::wifiConnect(u"Cafe"_s));
    EXPECT_EQ(draft.kind, Action::Kind::wifiConnect);
    // Setting the kind alone is enough to get the earlier text back, and the network name survives
    // the detour too.
    draft.kind = Action::Kind::text;
    EXPECT_EQ(draft.build(), Action::text(u"typed"_s));
    draft.kind = Action::Kind::wifiConnect;
    EXPECT_EQ(draft.build(), Action::wifiConnect(u"Cafe"_s));
}
