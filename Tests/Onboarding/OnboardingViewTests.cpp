/*
 * Walks through a first-run window whose pages run from welcome through permission and practice to
 * ready. Buttons, the Return key, a permission poll and a practice success all move the same page
 * index, and the tests check that none of them moves it at the wrong time. Only finishing stores
 * the flag hasFinishedOnboarding, which a presenter reads to decide whether to show the window.
 * Some tests need that flag to be absent when they start.
 */
#include "Core/KeyBindings/HotkeyPracticeGate.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "Features/Onboarding/LiveHotkeyPractice.hpp"
#include "DesignSystem/Components/StyledButton.hpp"
#include "Features/Onboarding/OnboardingComponents.hpp"
#include "Features/Onboarding/OnboardingPages.hpp"
#include "Features/Onboarding/OnboardingWindow.hpp"
#include "Features/Onboarding/PermissionChecklist.hpp"
#include "Platform/Fake/FakeDesktopMotionSettings.hpp"
#include "Platform/Fake/FakeInputPermissions.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/Logging/LogSink.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QKeyEvent>
#include <QWindow>

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

struct Fixture {
    std::shared_ptr<FakeInputPermissions> permissions = std::make_shared<FakeInputPermissions>();
    FakeDesktopMotionSettings motion;
    HotkeyPracticeGate gate;
    int relaunches = 0;

    Fixture() {
        // Without permission the poll cannot leave the permission page by itself, so tests that
        // step through the pages stay in control of the index.
        permissions->posting = false;
        motion.setReduceMotion(true);
    }
    // The services hold the address of the motion settings and the gate, and a callback that
    // captures this. The fixture must therefore outlive each view or window built from them, which
    // is why tests declare it first.
    OnboardingServices services() { return {permissions, [this] { ++relaunches; }, &motion, &gate}; }
};

// An empty result means the flag was never stored, which differs from a stored false.
std::optional<bool> storedFlag() {
    return UserDefaults::standard().boolValue(QStringLiteral("hasFinishedOnboarding"));
}

} // namespace

TEST(OnboardingViewTest, EachPageIndexHasItsButtonsIdentifiersAndDots) {
    struct Row {
        int page;
        const char* left;
        const char* right;
        const char* rightId;
    };
    // Row 7 lies past the last page and must look like page 3, because the index has no upper
    // bound.
    const Row rows[] = {
        {0, nullptr, "次へ", "onboarding.next"},
        {1, "後で設定する", "次へ", "onboarding.next"},
        {2, "戻る", "次へ", "onboarding.next"},
        {3, "戻る", "はじめる", "onboarding.finish"},
        {7, "戻る", "はじめる", "onboarding.finish"},
    };
    for (const Row& row : rows) {
        const auto buttons = OnboardingView::buttonsFor(row.page);
        EXPECT_EQ(buttons.left.has_value(), row.left != nullptr) << row.page;
        if (row.left) {
            EXPECT_EQ(buttons.left->title, QString::fromUtf8(row.left));
            // The left button keeps this identifier on page 1 too, although there it skips forward
            // instead of going back.
            EXPECT_EQ(buttons.left->identifier, QStringLiteral("onboarding.back"));
        }
        EXPECT_EQ(buttons.right.title, QString::fromUtf8(row.right));
        EXPECT_EQ(buttons.right.identifier, QString::fromLatin1(row.rightId));
    }
    EXPECT_EQ(OnboardingPages::kindFor(4), OnboardingPages::Kind::ready);
    // The arguments are the dot's index and the current page. The current dot is 18 wide, the
    // others 6 and faint.
    EXPECT_DOUBLE_EQ(OnboardingView::dot(2, 2).width, 18);
    EXPECT_DOUBLE_EQ(OnboardingView::dot(1, 2).width, 6);
    EXPECT_DOUBLE_EQ(OnboardingView::dot(1, 2).opacity, 0.25);
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(OnboardingView::dot(i, 4).width, 6) << "past the last page no dot is current";
    }
    EXPECT_FALSE(OnboardingPages::heroLook(OnboardingPages::Kind::practice).material);
    EXPECT_TRUE(OnboardingPages::heroLook(OnboardingPages::Kind::welcome).material);
}

TEST(OnboardingViewTest, ButtonsAndReturnMoveThroughThePagesAndStoreNothingBeforeTheEnd) {
    Fixture fixture;
    OnboardingView view(fixture.services());
    view.show();
    EXPECT_EQ(view.objectName(), QStringLiteral("onboarding.root"));
    EXPECT_EQ(view.size(), QSize(480, 540));
    EXPECT_EQ(view.leftButton(), nullptr);

    QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent to the view itself, Return acts like the right button and moves from page 0 to page 1.
    QCoreApplication::sendEvent(&view, &returnKey);
    EXPECT_EQ(view.currentPage(), 1);
    EXPECT_EQ(view.leftButton()->text(), QStringLiteral("後で設定する"));
    // The checklist and the practice share one object name, so the type given to findChild is what
    // tells the two pages apart.
    EXPECT_NE(view.pageWidget()->findChild<PermissionChecklist*>(QStringLiteral("onboarding.grantPermission")), nullptr);
    view.leftButton()->click(); // skip
    EXPECT_EQ(view.currentPage(), 2);
    EXPECT_NE(view.pageWidget()->findChild<LiveHotkeyPractice*>(QStringLiteral("onboarding.grantPermission")), nullptr);
    view.leftButton()->click(); // back
    EXPECT_EQ(view.currentPage(), 1);
    // Two clicks lead from 1 over 2 to 3. The second one leaves the practice without a success, so
    // practising is optional.
    view.rightButton()->click();
    view.rightButton()->click();
    EXPECT_EQ(view.currentPage(), 3);
    view.advance(); // a late success: no upper bound
    EXPECT_EQ(view.currentPage(), 4);
    EXPECT_EQ(view.rightButton()->objectName(), QStringLiteral("onboarding.finish"));
    // Reaching the last page is not finishing: the flag stays unset until the finish button is
    // clicked.
    EXPECT_FALSE(storedFlag().has_value());
}

TEST(OnboardingViewTest, ThePollLeavesOnlyThePermissionPageOnceKeysMayBePosted) {
    Fixture fixture;
    fixture.permissions->posting = true;
    OnboardingView view(fixture.services());
    view.show();
    EXPECT_TRUE(view.isPolling());
    // Runs the event loop for the full 900 ms so that the poll can act, should it wrongly do so on
    // this page.
    test::spinUntil([] { return false; }, 900);
    EXPECT_EQ(view.currentPage(), 0) << "granted on the welcome page changes nothing";
    // Arriving on the permission page by going forward lets the poll move on to page 2 without a
    // click.
    view.advance();
    ASSERT_TRUE(test::spinUntil([&] { return view.currentPage() == 2; }, 60000));
    test::spinUntil([] { return false; }, 900);
    EXPECT_EQ(view.currentPage(), 2) << "nor on the practice page";
    // "戻る" to the permission page stays there, though posting is allowed; going on leaves it.
    view.back();
    test::spinUntil([] { return false; }, 900);
    EXPECT_EQ(view.currentPage(), 1);
    view.rightButton()->click();
    EXPECT_EQ(view.currentPage(), 2);
    // Two steps back lead from 2 to 0. The next advance then enters page 1 going forward, which
    // makes the automatic move possible again.
    view.back();
    view.back();
    view.advance();
    ASSERT_TRUE(test::spinUntil([&] { return view.currentPage() == 2; }, 60000)) << "reached going forward: it moves on";

    view.hide();
    EXPECT_FALSE(view.isPolling());
}

// Nothing on this desktop can ask for a permission, so the page explains and offers no restart.
TEST(OnboardingViewTest, ThePermissionPageExplainsWithoutOfferingARestart) {
    Fixture fixture;
    OnboardingView view(fixture.services());
    view.show();
    view.advance();
    auto* checklist = view.pageWidget()->findChild<PermissionChecklist*>();
    ASSERT_NE(checklist, nullptr);
    // The footer may appear only some time after the page does, so the missing restart button is
    // checked once the footer is there. Posting is not permitted in this fixture, so the poll
    // cannot replace the page meanwhile.
    ASSERT_TRUE(test::spinUntil([&] { return checklist->footer() != nullptr; }, 60000));
    EXPECT_EQ(checklist->relaunchButton(), nullptr);
    EXPECT_EQ(fixture.relaunches, 0);
}

TEST(OnboardingViewTest, APracticeSuccessThroughTheGateAdvancesOnceAndNotAfterTheWindowClosed) {
    Fixture fixture;
    // The smart pointer owns this window, so the test must not close it: the window deletes itself
    // on close and would then be deleted twice.
    auto window = std::make_unique<OnboardingWindow>(fixture.services());
    window->show();
    window->activateWindow();
    OnboardingView* view = window->view();
    view->advance();
    view->advance();
    ASSERT_TRUE(test::spinUntil([&] { return fixture.gate.isOpen(); }, 60000));
    // 0x120000 is 0x100000 for command plus 0x20000 for shift, and 49 is Space, together the
    // combination being practised.
    EXPECT_TRUE(fixture.gate.notice(49, 0x120000));
    // The press is accepted at once, but the page changes only when the delayed success callback
    // runs.
    EXPECT_EQ(view->currentPage(), 2);
    ASSERT_TRUE(test::spinUntil([&] { return view->currentPage() == 3; }, 60000));
    // Longer than the delay of about 900 ms, so a second success from the same press would have
    // moved the page to 4.
    test::spinUntil([] { return false; }, 1000);
    EXPECT_EQ(view->currentPage(), 3) << "exactly one success";
    EXPECT_FALSE(fixture.gate.isOpen());

    // A success pending when the window goes away changes nothing.
    view->back();
    ASSERT_TRUE(test::spinUntil([&] { return fixture.gate.isOpen(); }, 60000));
    EXPECT_TRUE(fixture.gate.notice(49, 0x120000));
    // Destroys the window while the success is pending. From here on view points to a deleted
    // object and must not be used.
    window.reset();
    EXPECT_FALSE(fixture.gate.isOpen());
    test::spinUntil([] { return false; }, 1200); // would crash on a dangling view
}

TEST(OnboardingViewTest, FinishingStoresTheFlagStopsThePollAndClosesOnlyItsOwnWindow) {
    Fixture fixture;
    QWidget other;
    other.show();
    // This window is left to delete itself on close. QPointer turns null when that happens, so the
    // test can watch for it without touching freed memory.
    QPointer<OnboardingWindow> window = new OnboardingWindow(fixture.services());
    window->show();
    other.activateWindow(); // another window is the active one when finishing
    OnboardingView* view = window->view();
    while (view->currentPage() < 3) {
        view->advance();
    }
    view->rightButton()->click();
    EXPECT_EQ(storedFlag(), true);
    ASSERT_TRUE(test::spinUntil([&] { return window.isNull(); }, 60000)) << "closed and deleted";
    EXPECT_TRUE(other.isVisible());
}

TEST(OnboardingWindowTest, ThePresenterShowsOneFixedCentredWindowOnlyUntilFinished) {
    // The window is centred within the given area, including its offset: 100 + (1000 - 480) / 2 =
    // 360 and 50 + (800 - 540) / 2 = 180.
    EXPECT_EQ(OnboardingWindow::centredOrigin(QRect(100, 50, 1000, 800), QSize(480, 540)), QPoint(360, 180));

    Fixture fixture;
    LogCapture log;
    OnboardingPresenter presenter(fixture.services());
    ASSERT_TRUE(presenter.showIfNeeded());
    EXPECT_FALSE(presenter.showIfNeeded()) << "one window at a time";
    EXPECT_EQ(log.count(QStringLiteral("Onboarding window shown"), QStringLiteral("app")), 1);
    OnboardingWindow* window = presenter.window();
    EXPECT_EQ(window->size(), QSize(480, 540));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));

    // Closed without finishing: forgotten, nothing stored, shown again when asked.
    window->close();
    // Deletion on close is deferred to the event loop, so the presenter's pointer is cleared only
    // after some spinning.
    ASSERT_TRUE(test::spinUntil([&] { return presenter.window() == nullptr; }, 60000));
    EXPECT_FALSE(storedFlag().has_value());
    ASSERT_TRUE(presenter.showIfNeeded());
    presenter.window()->close();

    UserDefaults::standard().setBool(QStringLiteral("hasFinishedOnboarding"), true);
    // Two windows were shown and logged above. Clearing makes the zero below speak for the new
    // presenter alone.
    log.clear();
    OnboardingPresenter later(fixture.services());
    EXPECT_FALSE(later.showIfNeeded());
    EXPECT_EQ(log.count(QStringLiteral("Onboarding window shown")), 0);
}

TEST(OnboardingComponentsTest, TilesAndButtonsFollowTheirFixedSizesAndPressedLooks) {
    OnboardingTile shortChip(OnboardingTile::Kind::featureChip, QStringLiteral("bolt.fill"), QStringLiteral("即実行"), false);
    OnboardingTile longChip(OnboardingTile::Kind::featureChip, QStringLiteral("bolt.fill"),
                            QStringLiteral("とても長いキャプションのチップ"), false);
    // A chip keeps its size whatever its caption, while a badge, tested below, grows with its
    // text.
    EXPECT_EQ(shortChip.sizeHint(), QSize(88, 70));
    EXPECT_EQ(longChip.sizeHint(), QSize(88, 70));
    // A fractional width still gives a size in whole pixels.
    EXPECT_EQ(OnboardingTile::badgeSize(16.8, 100, 20), QSize(157, 38));
    OnboardingTile shortBadge(OnboardingTile::Kind::triggerBadge, QStringLiteral("command"), QStringLiteral("A"), false);
    OnboardingTile longBadge(OnboardingTile::Kind::triggerBadge, QStringLiteral("command"), QStringLiteral("AAAAAAAA"), false);
    EXPECT_GT(longBadge.sizeHint().width(), shortBadge.sizeHint().width());
    // The last argument asks for an opaque backing, which replaces the translucent material with a
    // solid fill.
    OnboardingTile opaque(OnboardingTile::Kind::featureChip, QStringLiteral("bolt.fill"), QStringLiteral("x"), true);
    EXPECT_EQ(opaque.backingColor(), LurelColors::glassControlFill);
    EXPECT_LT(shortChip.backingColor().alphaF(), 1.0) << "translucent material otherwise";

    StyledButton primary(QStringLiteral("次へ"), ButtonLook::primaryGlass(), {});
    EXPECT_DOUBLE_EQ(primary.currentScale(true), 0.97);
    EXPECT_DOUBLE_EQ(primary.currentScale(false), 1.0);
    // QColor stores alpha as an integer, so 0.85 does not come back exactly and needs a tolerance.
    // Full opacity does.
    EXPECT_NEAR(primary.currentFill(true).alphaF(), 0.85, 0.01);
    EXPECT_DOUBLE_EQ(primary.currentFill(false).alphaF(), 1.0);
    StyledButton ghost(QStringLiteral("戻る"), ButtonLook::ghost(), {});
    // A ghost button shows a press by fading its text from 0.65 to 0.5, whereas the primary one
    // shrinks and fades its fill.
    EXPECT_NEAR(ghost.currentForeground(false).alphaF(), 0.65, 0.01);
    EXPECT_NEAR(ghost.currentForeground(true).alphaF(), 0.5, 0.01);
    EXPECT_DOUBLE_EQ(ghost.currentScale(true), 1.0);
}
