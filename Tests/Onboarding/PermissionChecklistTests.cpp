/*
 * Runs the permission rows, the restart button, the footer and the settings pane against a fake
 * whose two answers a test flips by hand. A row's state comes either from a preview map given to
 * the constructor or, while the widget is visible, from polling the specs' isGranted(). The specs
 * keep reading the shared fake, so changing its fields reaches an existing checklist with its next
 * poll, and the fake's query counter shows whether polling happened. The helper rowLooks also
 * checks that a row's label and button agree with its state.
 */
#include "DesignSystem/Components/StyledButton.hpp"
#include "Features/Onboarding/PermissionChecklist.hpp"
#include "Features/Onboarding/PermissionSpec.hpp"
#include "Platform/Fake/FakeInputPermissions.hpp"
#include "Support/TestEnvironment.hpp"

#include <QLabel>

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

// `askable`: the specs can ask for their permission; on X11 nothing can, and a missing one has no button.
std::vector<bool> rowLooks(const PermissionChecklist& checklist, bool askable = false) {
    std::vector<bool> looks;
    for (PermissionRow* row : checklist.rows()) {
        looks.push_back(row->granted());
        // These are EXPECT and not ASSERT because a failing ASSERT returns without a value, which
        // does not compile in a function that returns one. A failure here still fails the calling
        // test, which so checks labels and buttons along with the flags.
        EXPECT_EQ(row->granted(), row->grantedLabel() != nullptr);
        EXPECT_EQ(row->grantButton() != nullptr, askable && !row->granted());
    }
    return looks;
}

} // namespace

TEST(PermissionSpecTest, TheTwoPermissionsInRowOrderReadTheirOwnXFacility) {
    auto permissions = std::make_shared<FakeInputPermissions>();
    const std::vector<PermissionSpec> specs = PermissionSpec::all(permissions);
    // Both entries are indexed below, so a wrong size has to end the test here.
    ASSERT_EQ(specs.size(), 2u);
    EXPECT_EQ(specs[0].id, QStringLiteral("accessibility"));
    EXPECT_EQ(specs[0].title, QStringLiteral("キー送出"));
    EXPECT_EQ(specs[0].symbol, QStringLiteral("keyboard.fill"));
    EXPECT_TRUE(specs[0].required);
    EXPECT_EQ(specs[1].id, QStringLiteral("inputMonitoring"));
    EXPECT_EQ(specs[1].title, QStringLiteral("キー監視"));
    EXPECT_EQ(specs[1].symbol, QStringLiteral("dot.radiowaves.left.and.right"));
    EXPECT_FALSE(specs[1].required);

    // The specs were built before these values were set, so isGranted() has to ask the fake at the
    // call and not keep an earlier answer. The two values are opposite in both rounds, so a spec
    // that read the other one's facility would fail.
    permissions->posting = false;
    permissions->listening = true;
    EXPECT_FALSE(specs[0].isGranted());
    EXPECT_TRUE(specs[1].isGranted());
    permissions->posting = true;
    permissions->listening = false;
    EXPECT_TRUE(specs[0].isGranted());
    EXPECT_FALSE(specs[1].isGranted());

    // The X server decides both; there is nothing to ask.
    EXPECT_FALSE(specs[0].request);
    EXPECT_FALSE(specs[1].request);
    // The list is built without a permissions object too, and its first spec answers false.
    EXPECT_FALSE(PermissionSpec::all(nullptr)[0].isGranted()) << "no X display: missing";
}

TEST(PermissionChecklistTest, StateAndAllGrantedFollowThePreviewOrThePolledStates) {
    const auto specs = PermissionSpec::all(std::make_shared<FakeInputPermissions>());
    using States = PermissionChecklist::States;
    const States accessibilityOnly{{QStringLiteral("accessibility"), true}};
    const States both{{QStringLiteral("accessibility"), true}, {QStringLiteral("inputMonitoring"), true}};

    EXPECT_FALSE(PermissionChecklist::state(QStringLiteral("accessibility"), std::nullopt, {}));
    EXPECT_TRUE(PermissionChecklist::state(QStringLiteral("accessibility"), accessibilityOnly, {}));
    // States{} is a preview that is there but empty, unlike std::nullopt above. So `both` is not
    // looked at, and the absent id counts as missing.
    EXPECT_FALSE(PermissionChecklist::state(QStringLiteral("accessibility"), States{}, both))
        << "a preview wins over the polled states, also when it lacks the id";
    EXPECT_FALSE(PermissionChecklist::allGranted(specs, accessibilityOnly, {}))
        << "the recommended permission counts as much as the required one";
    EXPECT_TRUE(PermissionChecklist::allGranted(specs, std::nullopt, both));
    EXPECT_TRUE(PermissionChecklist::allGranted({}, std::nullopt, {})) << "an empty list is all granted";
}

TEST(PermissionChecklistTest, BeforeTheFirstPollEveryRowLooksMissingAndAPreviewIsNeverPolled) {
    auto permissions = std::make_shared<FakeInputPermissions>();
    PermissionChecklist hidden(PermissionSpec::all(permissions), [] {});
    // This checklist is built but not shown, so both rows come from the state before a poll.
    EXPECT_EQ(rowLooks(hidden), (std::vector<bool>{false, false}));
    EXPECT_EQ(hidden.relaunchButton(), nullptr) << "nothing here can ask, so a restart cannot help";
    ASSERT_NE(hidden.footer(), nullptr);
    EXPECT_TRUE(hidden.footer()->text().contains(QStringLiteral("ログイン画面で X11（Xorg）のセッションを選ぶと有効になります。")));

    PermissionChecklist preview(PermissionSpec::all(permissions), [] {},
                                PermissionChecklist::States{{QStringLiteral("accessibility"), true}});
    preview.show();
    // Pending events run first, so that a poll queued by show() would be caught. The fake is
    // shared with `hidden`, so a count of zero covers both checklists.
    test::drainEvents();
    EXPECT_FALSE(preview.isPolling());
    EXPECT_EQ(permissions->postQueries, 0);
    EXPECT_EQ(rowLooks(preview), (std::vector<bool>{true, false}));
    EXPECT_NE(preview.footer(), nullptr);
    EXPECT_EQ(preview.rows()[0]->tagText(), QStringLiteral("必須"));
    EXPECT_EQ(preview.rows()[1]->tagText(), QStringLiteral("推奨"));

    PermissionChecklist allPreview(PermissionSpec::all(permissions), [] {},
                                   PermissionChecklist::States{{QStringLiteral("accessibility"), true},
                                                               {QStringLiteral("inputMonitoring"), true}});
    // With both ids true in the preview nothing is left to grant, so the footer goes as well as
    // the button.
    EXPECT_EQ(allPreview.relaunchButton(), nullptr);
    EXPECT_EQ(allPreview.footer(), nullptr);
}

TEST(PermissionChecklistTest, WhileVisibleItFollowsGrantsAndRevocationsAndStopsWhenHidden) {
    auto permissions = std::make_shared<FakeInputPermissions>();
    permissions->posting = true;
    permissions->listening = false;
    int relaunches = 0;
    // Specs that can ask, as a desktop with a permission prompt would give: then a restart helps.
    std::vector<PermissionSpec> specs = PermissionSpec::all(permissions);
    // Empty callbacks are enough: what counts is that `request` holds a function, which gives a
    // missing row its button and the list its restart button.
    for (PermissionSpec& spec : specs) {
        spec.request = [] {};
    }
    PermissionChecklist checklist(specs, [&] { ++relaunches; });
    checklist.show();
    EXPECT_TRUE(checklist.isPolling());
    EXPECT_EQ(rowLooks(checklist, true), (std::vector<bool>{true, false})) << "the first pass runs at once";
    ASSERT_NE(checklist.relaunchButton(), nullptr);
    checklist.relaunchButton()->click();
    EXPECT_EQ(relaunches, 1);

    permissions->listening = true;
    // The restart button goes once both permissions are granted, so its absence is the sign that a
    // poll has seen the change. The row checks have to wait for it, since setting a plain field of
    // the fake tells the widget nothing.
    ASSERT_TRUE(test::spinUntil([&] { return checklist.relaunchButton() == nullptr; }, 60000));
    EXPECT_EQ(rowLooks(checklist, true), (std::vector<bool>{true, true}));
    EXPECT_EQ(checklist.footer(), nullptr);

    permissions->posting = false; // revoked while visible
    ASSERT_TRUE(test::spinUntil([&] { return checklist.relaunchButton() != nullptr; }, 60000));
    EXPECT_EQ(rowLooks(checklist, true), (std::vector<bool>{false, true}));

    checklist.hide();
    EXPECT_FALSE(checklist.isPolling());
    // The count is taken after hide(), and the condition below never holds, so the wait cannot end
    // early. A poll still running in that time would raise the count.
    const int queries = permissions->postQueries;
    test::spinUntil([] { return false; }, 1000);
    EXPECT_EQ(permissions->postQueries, queries);
}

TEST(PermissionChecklistTest, AnEmptyListShowsNothingButKeepsPolling) {
    PermissionChecklist checklist({}, [] {});
    checklist.show();
    EXPECT_TRUE(checklist.rows().empty());
    // With no rows nothing is missing, so the list counts as all granted and has no restart
    // button. Polling goes by visibility, not by having rows.
    EXPECT_EQ(checklist.relaunchButton(), nullptr);
    EXPECT_TRUE(checklist.isPolling());
}

TEST(PermissionChecklistTest, TheGrantButtonRequestsEachTimeAndThePaneCarriesItsIdentifier) {
    int requests = 0;
    // isGranted() is false at each call, so the row keeps its button for the second click.
    // `requests` is captured by reference and has to outlive the checklist.
    PermissionSpec spec{QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("keyboard"), QStringLiteral("why"),
                        true, [] { return false; }, [&] { ++requests; }};
    PermissionChecklist checklist({spec}, [] {});
    checklist.rows()[0]->grantButton()->click();
    // The row and its button are fetched again, so the test does not depend on the same objects
    // surviving the first click.
    checklist.rows()[0]->grantButton()->click();
    EXPECT_EQ(requests, 2);

    PermissionsPane pane(PermissionSpec::all(std::make_shared<FakeInputPermissions>()), [] {});
    EXPECT_EQ(pane.objectName(), QStringLiteral("settings.permissions"));
    EXPECT_EQ(pane.checklist()->rows().size(), 2u);
    // Nothing here turns a check on or off on Linux, so the pane does not say it can.
    for (const QLabel* label : pane.findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().contains(QStringLiteral("オン/オフ"))) << label->text().toStdString();
    }
}
