/*
 * Tests dropdown choosers that load their rows asynchronously when they open, the rules for
 * placing their popover, and the name, device and recipe variants. A click on the face makes the
 * chooser call its provider, which parks the load on a promise held by the test. Answering that
 * promise by its index and draining the event loop resumes the load, and the rows or the empty
 * text then appear. Tests can therefore stop between request and answer, and answer overlapping
 * loads in a chosen order. The provider has to be declared before the chooser, so that it is
 * destroyed after it.
 */
#include "Features/Settings/ActionEditors/Pickers/DeviceChooserDropdown.hpp"
#include "Features/Settings/ActionEditors/Pickers/NameChooserDropdown.hpp"
#include "Features/Settings/ActionEditors/Pickers/RecipeChooserDropdown.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "Settings/ChooserTestSupport.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPromise>
#include <QScrollBar>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace {

// The future is taken by value, so the coroutine frame holds its own handle and stays valid after
// the caller's temporary is gone. The task completes once the promise behind the future is
// finished.
template <class T>
QCoro::Task<T> awaitFuture(QFuture<T> future) {
    T value = co_await future;
    co_return value;
}

// A provider whose every listing waits until the test answers it: each load really suspends.
template <class T>
class PendingProvider {
public:
    PendingProvider() = default;
    // The functions handed out by provider() capture this, so a copy would keep its own promise
    // list while those functions went on filling the original's.
    PendingProvider(const PendingProvider&) = delete;
    PendingProvider& operator=(const PendingProvider&) = delete;
    // A listing left waiting gets an empty answer: a cancelled future has no value to resume with.
    ~PendingProvider() {
        for (auto& promise : m_promises) {
            if (!promise->future().isFinished()) {
                promise->addResult(T{});
                promise->finish();
            }
        }
        // Runs the resumptions queued by the answers above while this object still exists, so no
        // load is left suspended when the test ends.
        test::drainEvents();
    }
    std::function<QCoro::Task<T>()> provider() {
        // The returned function captures this, so it must not be called after the PendingProvider
        // is destroyed.
        return [this] {
            // QPromise can only be moved, so a shared pointer lets the list keep it while this
            // call goes on using it.
            auto promise = std::make_shared<QPromise<T>>();
            promise->start();
            m_promises.push_back(promise);
            // The lambda is not a coroutine itself: it passes the future on to awaitFuture, so
            // nothing suspended depends on the lambda's own captures.
            return awaitFuture(promise->future());
        };
    }
    // Answered promises stay in the list, so this counts all requests so far, and the newest one
    // has index started() - 1.
    int started() const { return int(m_promises.size()); }
    // Answers listing `index` and lets the event loop deliver it.
    void answer(int index, T value) {
        // Indexes follow the order of the requests, from 0; at() throws for a listing that was not
        // requested. The reference is not used after the events are drained, when a new request
        // could grow the vector and move its elements.
        auto& promise = m_promises.at(size_t(index));
        // The result has to go in before finish(), because finishing is what wakes the waiting
        // coroutine, and it reads the value then.
        promise->addResult(std::move(value));
        promise->finish();
        test::drainEvents();
    }

private:
    std::vector<std::shared_ptr<QPromise<T>>> m_promises;
};

using PendingNames = PendingProvider<QStringList>;
using PendingDevices = PendingProvider<std::vector<SelectableDevice>>;

// Reads the list's options rather than what is painted, so rows scrolled out of view count too.
QStringList rowTitles(const ChooserDropdown& chooser) {
    QStringList titles;
    for (const auto& option : chooser.list()->options()) {
        titles.append(option.title);
    }
    return titles;
}

// One flag for each row, in the order of rowTitles, so both results can be indexed by the same row
// number.
std::vector<bool> marks(const ChooserDropdown& chooser) {
    std::vector<bool> selected;
    for (const auto& option : chooser.list()->options()) {
        selected.push_back(option.isSelected);
    }
    return selected;
}

// Goes through a real click at the middle of the face, so the chooser's own mouse handling is
// tested. On return the popover may still show the loading text, since the listing waits for
// answer().
void openFace(ChooserDropdown& chooser) {
    test::clickAt(chooser.face(), QRectF(chooser.face()->rect()).center());
    test::drainEvents();
}

void clickRow(ChooserDropdown& chooser, int row) {
    // A row outside the visible part has no place in the viewport to click, so it is scrolled into
    // view before its rectangle is read.
    chooser.list()->scrollTo(chooser.list()->model()->index(row, 0));
    test::clickAt(chooser.list()->viewport(), QRectF(chooser.list()->rowRect(row)).center());
    test::drainEvents();
}

// The chooser keeps using the provider of names, so names must outlive it. It is sized and shown
// here because the clicks and visibility checks need a laid-out widget.
std::unique_ptr<NameChooserDropdown> wifiChooser(PendingNames& names) {
    auto chooser = std::unique_ptr<NameChooserDropdown>(
        NameChooserDropdown::wifi(names.provider(), u"settings.inspector.wifiChooser"_s));
    chooser->resize(260, chooser->sizeHint().height());
    chooser->show();
    return chooser;
}

} // namespace

TEST(ChooserDropdown, FirstOpeningShowsLoadingThenRowsAndLaterOpeningsShowTheLastListAtOnce) {
    PendingNames names;
    auto chooser = wifiChooser(names);
    EXPECT_EQ(chooser->objectName(), u"settings.inspector.wifiChooser"_s);
    EXPECT_EQ(chooser->face()->title(), u"Wi-Fi を選択…"_s);
    EXPECT_TRUE(chooser->face()->isPlaceholder());

    openFace(*chooser);
    ASSERT_TRUE(chooser->popover());
    EXPECT_TRUE(chooser->state().showing());
    EXPECT_EQ(names.started(), 1);
    EXPECT_EQ(chooser->state().content(), ChooserListState::Content::loading);
    EXPECT_TRUE(chooser->message()->isVisibleTo(chooser->popover()));
    EXPECT_EQ(chooser->message()->text(), u"接続したことのある Wi-Fi を探しています…"_s);
    openFace(*chooser); // the face only opens: no second load while shown
    EXPECT_EQ(names.started(), 1);

    names.answer(0, {u"Home"_s, u"Office"_s});
    EXPECT_EQ(rowTitles(*chooser), (QStringList{u"Home"_s, u"Office"_s}));
    EXPECT_FALSE(chooser->message()->isVisibleTo(chooser->popover()));
    EXPECT_EQ(chooser->popover()->width(), ChooserDropdown::popoverWidth);

    chooser->popover()->close(); // a click outside: nothing written
    test::drainEvents();
    EXPECT_FALSE(chooser->state().showing());
    EXPECT_EQ(chooser->selected(), QString());

    openFace(*chooser);
    EXPECT_EQ(names.started(), 2) << "every opening loads again";
    EXPECT_EQ(rowTitles(*chooser), (QStringList{u"Home"_s, u"Office"_s})) << "the last list shows at once";
    // The new answer replaces the old rows instead of adding to them: Home and Office go, Cafe
    // stays.
    names.answer(1, {u"Cafe"_s});
    EXPECT_EQ(rowTitles(*chooser), (QStringList{u"Cafe"_s}));

    chooser->setSelected(u"Home"_s); // a stored value that is no longer listed
    EXPECT_EQ(chooser->face()->title(), u"Home"_s);
    EXPECT_EQ(marks(*chooser), (std::vector<bool>{false}));
}

// Opened while its list loads, the popover holds the keys; the rows, once there, take them on the
// current value, named by the dropdown's label as the face is, and Return picks the cursor's row.
TEST(ChooserDropdown, RowsThatArriveTakeTheKeysOnTheCurrentValue) {
    PendingNames names;
    auto chooser = wifiChooser(names);
    chooser->face()->setLabel(u"つなぐ Wi-Fi"_s);
    chooser->setSelected(u"Office"_s);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(chooser->face());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name), u"つなぐ Wi-Fi"_s);
    EXPECT_EQ(face->text(QAccessible::Value), u"Office"_s);
    openFace(*chooser);
    ASSERT_TRUE(chooser->popover());
    EXPECT_EQ(chooser->popover()->accessibleName(), u"つなぐ Wi-Fi"_s);
    names.answer(0, {u"Home"_s, u"Office"_s, u"Cafe"_s});
    ASSERT_TRUE(chooser->list());
    // Focus may move later than the events drained by answer(), so it is waited for instead of
    // being checked once.
    EXPECT_TRUE(test::spinUntil([&] { return chooser->list()->hasFocus(); }, 5000));
    EXPECT_EQ(chooser->list()->accessibleName(), u"つなぐ Wi-Fi"_s);
    // Office is the stored value and the second of the three names, hence row 1.
    EXPECT_EQ(chooser->list()->currentIndex().row(), 1);
    // Moves the cursor from Office to Cafe without picking it; the pick comes with the key press
    // below.
    chooser->list()->setCurrentIndex(chooser->list()->model()->index(2, 0));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so an event on the stack is fine
    // here.
    QApplication::sendEvent(chooser->list(), &enter);
    test::drainEvents();
    EXPECT_EQ(chooser->selected(), u"Cafe"_s);
    EXPECT_FALSE(chooser->state().showing());
}

// Checks that the popover is placed a second time when its height changes: it opens at the height
// of the loading text and grows once the names arrive.
TEST(ChooserDropdown, ThePopoverTakesItsPlaceAgainWhenTheRowsArrive) {
    PendingNames names;
    auto chooser = wifiChooser(names);
    // Low on the screen: the loading text fits below the face, twenty rows do not.
    const QRect area = chooser->screen()->availableGeometry();
    chooser->move(area.left() + 40, area.bottom() - 100);
    test::drainEvents();
    openFace(*chooser);
    // Taken before the answer, as the popover is resized in place and the old height is lost
    // afterwards.
    const int loadingHeight = chooser->popover()->height();
    QStringList twenty;
    for (int i = 0; i < 20; ++i) {
        twenty.append(u"Net %1"_s.arg(i));
    }
    names.answer(0, twenty);
    PopoverFrame* popover = chooser->popover();
    EXPECT_GT(popover->height(), loadingHeight);
    EXPECT_GE(popover->height(), chooser->list()->height() + 2 * ChooserDropdown::popoverPadding);
    // The anchor is converted to global coordinates, because placement() compares it with the
    // screen's available area.
    const QRect anchor(chooser->face()->mapToGlobal(QPoint(0, 0)), chooser->face()->size());
    // The expected position is computed from the final size, since the screen's dimensions differ
    // between machines.
    EXPECT_EQ(popover->pos(), PopoverFrame::placement(anchor, popover->size(), area));
    EXPECT_LT(popover->geometry().bottom(), anchor.top()) << "moved above the face";
}

TEST(PopoverFrame, OpensBelowItsAnchorElseAboveInsideItsWindowAndStaysOnTheScreen) {
    const QRect screen(0, 0, 800, 600);
    const QSize size(250, 200);
    // Worked through for the first row: the anchor covers x 100 to 299, so its integer centre is
    // 199, and 199 - 125 gives 74; y is 100 + 30 plus a gap of 4, so 134. In the second row, below
    // would end at 534 + 200 = 734, past 600, so y becomes 500 - 4 - 200 = 296.
    const struct {
        QRect anchor;
        QPoint expected;
    } rows[] = {
        {QRect(100, 100, 200, 30), QPoint(74, 134)},  // centred below
        {QRect(100, 500, 200, 30), QPoint(74, 296)},  // no room below: above
        {QRect(-50, 100, 60, 30), QPoint(0, 134)},    // kept on the left edge
        {QRect(780, 100, 60, 30), QPoint(550, 134)},  // and on the right one
        {QRect(100, 150, 200, 430), QPoint(74, 400)}, // room on neither side: kept on screen
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PopoverFrame::placement(row.anchor, size, screen), row.expected) << row.anchor.y();
    }
    // In the anchor's window: kept inside it where it fits (by its right edge it opens to the left),
    // then on the screen.
    const QRect window(200, 50, 500, 500);
    // The shared window covers x 200 to 700 and y 50 to 550. In the second row, centring gives x
    // 539 and a right end of 789, past 700, so x becomes 700 - 250 = 450. In the fifth, x 639 fits
    // the window but ends at 889, off the 800 wide screen, so the screen limit makes it 550. In
    // the sixth, below would end at 614, past 550, so the popover goes above: 380 - 4 - 200 = 176.
    const struct {
        QRect anchor;
        QRect window;
        QPoint expected;
    } inWindow[] = {
        {QRect(400, 100, 60, 30), window, QPoint(304, 134)},                // centred: inside already
        {QRect(640, 100, 50, 30), window, QPoint(450, 134)},                // by the right edge: to the left
        {QRect(210, 100, 50, 30), window, QPoint(200, 134)},                // by the left edge: to the right
        {QRect(640, 100, 50, 30), QRect(600, 50, 150, 300), QPoint(539, 134)}, // wider than its window: centred
        {QRect(740, 100, 50, 30), QRect(500, 50, 400, 300), QPoint(550, 134)}, // a window off the screen's edge
        // Up and down the same: below the anchor, else above it, else as low as the window lets it,
        // though the screen has room below.
        {QRect(400, 380, 60, 30), window, QPoint(304, 176)},                // by the bottom edge: above
        {QRect(400, 200, 60, 200), window, QPoint(304, 350)},               // room on neither side: kept inside
        {QRect(400, 200, 60, 30), QRect(200, 50, 500, 150), QPoint(304, 234)}, // taller than its window: below
    };
    for (const auto& row : inWindow) {
        EXPECT_EQ(PopoverFrame::placement(row.anchor, size, screen, row.window), row.expected) << row.anchor.x();
    }
}

TEST(ChooserDropdown, OfOverlappingLoadsTheNewestRequestWinsWhicheverFinishesLast) {
    PendingNames names;
    auto chooser = wifiChooser(names);
    // Closing does not answer the load in progress, so each call leaves the earlier one pending
    // and adds a newer one.
    const auto reopen = [&] {
        chooser->popover()->close();
        test::drainEvents();
        openFace(*chooser);
    };
    openFace(*chooser);
    reopen();
    ASSERT_EQ(names.started(), 2);
    names.answer(1, {u"Newer"_s});
    names.answer(0, {u"Older"_s}); // late: dropped
    EXPECT_EQ(rowTitles(*chooser), (QStringList{u"Newer"_s}));

    // An older load that finishes first shows until the newer one is in.
    reopen();
    // Two reopenings in a row leave loads 2 and 3 both pending.
    reopen();
    ASSERT_EQ(names.started(), 4);
    // Load 2 is older than load 3 but newer than load 1, whose rows are on show, so it is
    // accepted. A result is dropped only when a later request has already delivered.
    names.answer(2, {u"Third"_s});
    EXPECT_EQ(rowTitles(*chooser), (QStringList{u"Third"_s}));
    names.answer(3, {u"Fourth"_s});
    EXPECT_EQ(rowTitles(*chooser), (QStringList{u"Fourth"_s}));
}

// An empty answer counts as a finished load: the content goes from loading to empty, and the
// message label stays up with another text in place of the list.
TEST(ChooserDropdown, AnEmptyResultShowsTheEmptyText) {
    PendingNames names;
    auto chooser = wifiChooser(names);
    openFace(*chooser);
    names.answer(0, {});
    EXPECT_EQ(chooser->state().content(), ChooserListState::Content::empty);
    EXPECT_TRUE(chooser->message()->isVisibleTo(chooser->popover()));
    EXPECT_FALSE(chooser->list()->isVisibleTo(chooser->popover()));
    EXPECT_EQ(chooser->message()->text(), u"既知の Wi-Fi がありません。"_s);
}

// Both choosers share one provider, so request 0 belongs to the first one opened and request 1 to
// the other.
TEST(ChooserDropdown, AResultForAChooserThatIsGoneChangesNothing) {
    PendingNames names;
    auto chooser = wifiChooser(names);
    auto other = wifiChooser(names);
    openFace(*chooser);
    openFace(*other);
    ASSERT_EQ(names.started(), 2);
    int otherChanges = 0;
    // Connected after both openings, so the changes made by opening are not counted.
    QObject::connect(&other->state(), &ChooserListState::listChanged, [&] { ++otherChanges; });
    // Destroys the chooser while its load is still suspended; the next answer resumes work whose
    // owner is gone.
    chooser.reset(); // the editor went while the provider hangs
    names.answer(0, {u"Late"_s});
    EXPECT_EQ(otherChanges, 0) << "the late list lands nowhere else";
    EXPECT_EQ(other->state().content(), ChooserListState::Content::loading);
    EXPECT_EQ(names.started(), 2) << "no load started again";

    names.answer(1, {u"Home"_s});
    EXPECT_EQ(rowTitles(*other), QStringList{u"Home"_s}) << "the chooser still there gets its own list";
}

TEST(ChooserDropdown, AProviderThatThrowsReadsAsAnEmptyList) {
    ChooserListState state([]() -> QCoro::Task<std::vector<ChooserChoice>> {
        throw std::runtime_error("tool vanished");
        // Not reached, but co_return makes this lambda a coroutine. The exception is then stored
        // in the task and comes out where the task is awaited, not from the call to the provider.
        co_return std::vector<ChooserChoice>{};
    });
    state.open();
    ASSERT_TRUE(test::spinUntil([&] { return state.loaded(); }));
    EXPECT_EQ(state.content(), ChooserListState::Content::empty);
}

// Uses 10000 rows with awkward values among them: an emoji, a line break, a name of 300 letters
// and a duplicate.
TEST(ChooserDropdown, TenThousandOddNamesScrollInsideTheHeightLimitAndAPickWritesAndCloses) {
    PendingNames names;
    auto chooser = wifiChooser(names);
    QStringList many;
    for (int i = 0; i < 10000; ++i) {
        many.append(u"Net %1"_s.arg(i));
    }
    many[1] = u"😀 Emoji ネット"_s;
    many[2] = u"two\nlines"_s;
    many[3] = QString(300, u'W');
    many[4] = u"Net 0"_s; // twice in the list
    openFace(*chooser);
    names.answer(0, many);
    DropdownOptionList* list = chooser->list();
    ASSERT_EQ(list->options().size(), 10000u);
    EXPECT_LE(list->height(), ChooserDropdown::listMaximumHeight);
    EXPECT_TRUE(list->verticalScrollBar()->isVisibleTo(list));
    EXPECT_EQ(chooser->popover()->width(), ChooserDropdown::popoverWidth) << "long names never widen it";

    std::vector<QString> written;
    QObject::connect(chooser.get(), &NameChooserDropdown::selectedPicked,
                     [&](const QString& name) { written.push_back(name); });
    // Row 3 holds the 300 letter name, so this also checks that the full text is written although
    // the face shows it shortened.
    clickRow(*chooser, 3);
    EXPECT_EQ(written, std::vector<QString>{QString(300, u'W')});
    EXPECT_FALSE(chooser->state().showing());
    EXPECT_EQ(chooser->selected(), QString(300, u'W'));
    EXPECT_TRUE(chooser->face()->shownTitle().endsWith(u'…'));

    chooser->setSelected(u"Net 0"_s);
    openFace(*chooser);
    // The load started by this opening is left unanswered; the marks are on the rows kept from the
    // first answer. Marking compares names, so rows 0 and 4 both match.
    const auto selected = marks(*chooser);
    EXPECT_TRUE(selected[0] && selected[4]) << "one name, two rows, both marked";
    EXPECT_EQ(std::count(selected.begin(), selected.end(), true), 2);
}

// Two rows share a name but differ in address, which separates what a pick writes (name and
// address of the clicked row) from what gets marked (each row with that name).
TEST(DeviceChooserDropdown, APickWritesNameAndAddressAndRowsAreMarkedByName) {
    PendingDevices devices;
    DeviceChooserDropdown chooser(devices.provider());
    chooser.resize(260, chooser.sizeHint().height());
    chooser.show();
    EXPECT_EQ(chooser.objectName(), u"settings.inspector.deviceChooser"_s);
    chooser.setDevice(u"Old Buds"_s, u"00:11"_s);

    openFace(chooser);
    EXPECT_EQ(chooser.message()->text(), u"デバイスを探しています…"_s);
    devices.answer(0, {{u"Buds"_s, u"AA:01"_s, true, true},
                       {u"Buds"_s, u"AA:02"_s, true, false},
                       {u"Desk Speakers"_s, std::nullopt, true, false}});
    const auto& options = chooser.list()->options();
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0].systemImage, u"headphones"_s);
    EXPECT_EQ(options[2].systemImage, u"hifispeaker"_s);
    EXPECT_EQ(marks(chooser), (std::vector<bool>{false, false, false})) << "a stored device that is gone marks nothing";
    EXPECT_EQ(chooser.face()->title(), u"Old Buds"_s);

    std::vector<std::pair<QString, std::optional<QString>>> written;
    QObject::connect(&chooser, &DeviceChooserDropdown::devicePicked,
                     [&](const QString& name, const std::optional<QString>& address) {
                         written.emplace_back(name, address);
                     });
    // Row 1 is the second Buds, so AA:02 must be written; a lookup by name alone could return
    // AA:01.
    clickRow(chooser, 1);
    openFace(chooser);
    EXPECT_EQ(marks(chooser), (std::vector<bool>{true, true, false}));
    // Desk Speakers has no address, so the pick must write an empty optional over the AA:02 stored
    // by the pick before.
    clickRow(chooser, 2);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], std::make_pair(u"Buds"_s, std::optional<QString>(u"AA:02"_s)));
    EXPECT_EQ(written[1], std::make_pair(u"Desk Speakers"_s, std::optional<QString>()));
    EXPECT_EQ(chooser.deviceBTAddress(), std::nullopt) << "an audio device clears the earlier address";
}

TEST(RecipeChooserDropdown, ShowsItsOwnTextsAndThePlaceholderWhileNothingIsChosen) {
    PendingNames names;
    RecipeChooserDropdown chooser(names.provider());
    chooser.resize(260, chooser.sizeHint().height());
    chooser.show();
    EXPECT_EQ(chooser.objectName(), u"settings.inspector.recipeChooser"_s);
    EXPECT_EQ(chooser.face()->title(), u"ショートカットを選択…"_s);
    EXPECT_TRUE(chooser.face()->isPlaceholder());
    EXPECT_EQ(chooser.face()->systemImage(), u"wand.and.stars"_s);
    openFace(chooser);
    // An empty answer brings up the recipe chooser's own empty text and leaves the chosen name
    // empty.
    names.answer(0, {});
    EXPECT_EQ(chooser.message()->text(), u"ショートカットがありません。\nショートカットを作ると、ここに出ます。"_s);
    EXPECT_EQ(chooser.recipeName(), QString());
}
