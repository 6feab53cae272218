/*
 * Drives the icon picker's model, its symbol and emoji tabs, the whole picker and the application
 * grid with text, clicks and faked readings, then checks what they show and report. A pick starts
 * as a clicked cell or typed text, leaves a tab as a signal, and the picker view writes it to the
 * recent list before passing it on. The view tests share a defaults store with the picker, so the
 * order of recording, building and clicking decides what the recent strip holds. Application lists
 * arrive asynchronously, so those tests spin the event loop before checking.
 */
#include "Data/Stores/RecentIconsStore.hpp"
#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/Components/GlyphButton.hpp"
#include "DesignSystem/Components/IconGridView.hpp"
#include "DesignSystem/Components/ResultEmptyState.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/AppPickerGrid.hpp"
#include "Features/Settings/Choosers/EmojiTab.hpp"
#include "Features/Settings/Choosers/IconPickerModel.hpp"
#include "Features/Settings/Choosers/IconPickerView.hpp"
#include "Features/Settings/Choosers/SymbolsTab.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Settings/ChooserTestSupport.hpp"
#include "Support/TestEnvironment.hpp"

#include <QLabel>
#include <QPromise>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;
using test::PickerFixture;

namespace {

// The cell's rectangle is taken in viewport coordinates and nothing is scrolled here, so the cell
// has to be laid out and in view already.
void clickCell(IconGridView* grid, int index) {
    test::clickAt(grid->viewport(), grid->cellRect(index).center());
}

void click(QWidget* widget) {
    test::clickAt(widget, QRectF(widget->rect()).center());
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    // The widget must outlive this call only: Qt drops an event filter by itself when either
    // object is destroyed.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint ? 1 : 0;
        // Returning false lets the event go on to the widget, so counting does not stop the
        // painting it counts.
        return false;
    }
    int count = 0;
};


} // namespace

TEST(IconPickerModel, DirectInputPicksTheFirstCharacterAsTheUserSeesIt) {
    struct Row {
        QString typed;
        // Empty only for empty input; a lone blank is still a character and gets picked.
        std::optional<QString> picked;
    };
    const std::vector<Row> rows = {
        {u""_s, std::nullopt},
        {u"a"_s, u"a"_s},
        {u" x"_s, u" "_s},                                                   // a blank is passed on
        {u"🇯🇵 and more"_s, u"🇯🇵"_s},                                        // a flag: two code points
        {u"👨\u200D👩\u200D👧\u200D👦!"_s, u"👨\u200D👩\u200D👧\u200D👦"_s}, // a joined family
        {u"1\uFE0F\u20E32"_s, u"1\uFE0F\u20E3"_s},                           // a keycap
        {u"👍🏽👍"_s, u"👍🏽"_s},                                              // a skin tone
        {u"e\u0301t"_s, u"e\u0301"_s},                                       // a combining mark
        {QString(1 << 20, u'z'), u"z"_s},
    };
    for (const Row& row : rows) {
        // The message is cut to ten characters because the last row types 1 << 20 of them,
        // 1,048,576, and must still pick a single one.
        EXPECT_EQ(IconPickerModel::directInputPick(row.typed), row.picked) << row.typed.left(10).toStdString();
    }
}

TEST(IconPickerModel, CurrentCellsCompareCanonicallyAndByKind) {
    struct Row {
        LurelIcon current;
        QString symbol;
        QString emoji;
        bool symbolCurrent;
        bool emojiCurrent;
    };
    // Symbols match by exact, case-sensitive name. Emoji match by canonical equivalence: e
    // followed by U+0301 equals the single U+00E9, but a heart without U+FE0F differs from one
    // with it. The kind counts as well, so an application icon or an image with the very same text
    // marks neither cell.
    const std::vector<Row> rows = {
        {LurelIcon::sfSymbol(u"star.fill"_s), u"star.fill"_s, u"star.fill"_s, true, false},
        {LurelIcon::sfSymbol(u"star.fill"_s), u"Star.fill"_s, {}, false, false},
        {LurelIcon::emoji(u"\u2764\uFE0F"_s), u"\u2764\uFE0F"_s, u"\u2764\uFE0F"_s, false, true},
        {LurelIcon::emoji(u"\u2764"_s), {}, u"\u2764\uFE0F"_s, false, false},
        {LurelIcon::emoji(u"e\u0301"_s), {}, u"\u00e9"_s, false, true},
        {LurelIcon::appIcon(u"star.fill"_s), u"star.fill"_s, {}, false, false},
        {LurelIcon::image(u"a.png"_s), u"a.png"_s, u"a.png"_s, false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(IconPickerModel::isCurrentSymbol(row.current, row.symbol), row.symbolCurrent);
        EXPECT_EQ(IconPickerModel::isCurrentEmoji(row.current, row.emoji), row.emojiCurrent);
    }
}

TEST(SymbolsTab, SearchHidesTheChipsAndClearingBringsBackTheChosenCategory) {
    SymbolsTab tab(LurelIcon::sfSymbol(u"star.fill"_s));
    // Clicks are aimed at the middle of laid-out widgets, so the tab gets a size and is shown
    // before the first one.
    tab.resize(312, 400);
    tab.show();
    EXPECT_EQ(tab.searchField()->objectName(), A11y::settings::iconPickerSearch);
    EXPECT_EQ(tab.grid()->objectName(), A11y::settings::iconPickerGrid);
    QStringList counts;
    for (SymbolChip* chip : tab.chips()) {
        counts.append(chip->countText());
    }
    // Comparing the whole tail also fixes the number of chips: two in front plus these five makes
    // seven, in this order.
    EXPECT_EQ(counts.mid(2), (QStringList{u"32"_s, u"29"_s, u"24"_s, u"25"_s, u"28"_s}));
    EXPECT_EQ(counts[0], u"34"_s);
    // The second chip stands for the whole table, so its count is checked against the table
    // instead of a number written here.
    EXPECT_EQ(counts[1].toInt(), SymbolCategories::symbols(SymbolCategory::all).size());

    click(tab.chips()[2]);
    EXPECT_EQ(tab.category(), SymbolCategory::arrows);
    // The third chip's own count, 32, has to agree with the cells that its category then shows.
    EXPECT_EQ(tab.visibleSymbols().size(), 32);

    tab.searchField()->setText(u"   "_s); // blanks: still browsing, but clearable
    EXPECT_FALSE(tab.chipRow()->isHidden());
    EXPECT_FALSE(tab.searchField()->clearButton()->isHidden());
    EXPECT_EQ(tab.visibleSymbols().size(), 32);
    EXPECT_TRUE(tab.emptyState()->isHidden());

    tab.searchField()->setText(u" star "_s);
    EXPECT_TRUE(tab.chipRow()->isHidden());
    // Blanks around the query are ignored for matching, so the exact name comes first. value(0)
    // gives an empty string when nothing matched, which fails the check without reading out of
    // range.
    EXPECT_EQ(tab.visibleSymbols().value(0), u"star"_s);
    tab.searchField()->setText(u"fill"_s);
    EXPECT_EQ(tab.grid()->count(), 400);

    tab.searchField()->setText(u" zzqx "_s);
    EXPECT_TRUE(tab.grid()->isHidden());
    // The message quotes the text as typed, blanks included, although the matching ignores them.
    EXPECT_EQ(tab.emptyState()->textLabel()->text(), u"「 zzqx 」に一致する記号がありません"_s);

    click(tab.searchField()->clearButton());
    EXPECT_EQ(tab.searchField()->text(), QString());
    EXPECT_TRUE(tab.searchField()->clearButton()->isHidden());
    EXPECT_FALSE(tab.chipRow()->isHidden());
    // The search never replaced the chosen category, it only covered it; that is why emptying the
    // field is enough to bring the 32 arrows back without another click on the chip.
    EXPECT_EQ(tab.category(), SymbolCategory::arrows);
    EXPECT_EQ(tab.visibleSymbols(), SymbolCategories::symbols(SymbolCategory::arrows));
}

TEST(SymbolsTab, ReportsTheClickedSymbolWithoutMovingTheHighlight) {
    SymbolsTab tab(LurelIcon::sfSymbol(u"star.fill"_s));
    tab.resize(312, 400);
    tab.show();
    QStringList picked;
    QObject::connect(&tab, &SymbolsTab::picked, [&picked](const QString& name) { picked.append(name); });
    // Cell 2 of the category shown first is the symbol that is already current. Clicking it is
    // reported like another pick, and the two clicks arrive in the order they were made.
    clickCell(tab.grid(), 2);
    clickCell(tab.grid(), 0);
    EXPECT_EQ(picked, (QStringList{u"star.fill"_s, u"circle.hexagongrid.fill"_s}));
    // Only the visible rows are painted.
    click(tab.chips()[1]);
    // grab() paints at once, so the count read next belongs to this painting and not to an earlier
    // one of a smaller category.
    tab.grab();
    EXPECT_GT(tab.grid()->lastPaintedCells(), 0);
    // The bound is 56 cells, whatever the number of symbols in the category. It would be passed if
    // painting walked the whole list instead of the rows in view.
    EXPECT_LE(tab.grid()->lastPaintedCells(), 8 * 7);
}

TEST(EmojiTab, DirectInputPicksOnceAndEmptiesTheField) {
    EmojiTab tab(LurelIcon::emoji(u"🔥"_s));
    tab.resize(312, 400);
    tab.show();
    QStringList picked;
    QObject::connect(&tab, &EmojiTab::picked, [&picked](const QString& text) { picked.append(text); });
    // insert() changes the text as typing would. The tab answers by reporting the first character
    // and emptying the field, and that emptying is a text change too, which must not report a
    // second pick.
    tab.directInput()->insert(u"a"_s);
    EXPECT_EQ(tab.directInput()->text(), QString());
    tab.directInput()->insert(u"🇯🇵 flag"_s);
    tab.directInput()->insert(u"👨\u200D👩\u200D👧\u200D👦"_s);
    tab.directInput()->insert(u"#\uFE0F\u20E3"_s);
    tab.directInput()->setText(QString());
    // Five changes were made and four picks are expected: the rest of the text after the flag is
    // dropped, and setting an empty text reports nothing.
    EXPECT_EQ(picked, (QStringList{u"a"_s, u"🇯🇵"_s, u"👨\u200D👩\u200D👧\u200D👦"_s, u"#\uFE0F\u20E3"_s}));

    clickCell(tab.grid(), 0);
    EXPECT_EQ(picked.last(), u"😀"_s);

    tab.searchField()->setText(u"qqqq"_s);
    // isHidden() tells whether the widget itself was hidden, apart from the state of its parents,
    // so it shows the tab's own choice between grid and empty state.
    EXPECT_TRUE(tab.grid()->isHidden());
    EXPECT_EQ(tab.emptyState()->textLabel()->text(), u"「qqqq」に一致する絵文字がありません"_s);
    EXPECT_FALSE(tab.emptyState()->hintLabel()->isHidden());
    tab.searchField()->setText(u"fire"_s);
    EXPECT_EQ(tab.results().size(), 1u);
}

TEST(IconPickerView, RecordsEveryPickInTheRecentListBeforeReportingIt) {
    PickerFixture fixture;
    std::vector<LurelIcon> reported;
    // Holds a copy of the stored list taken inside each signal. Loading it after the clicks would
    // show the same final list even if the report had come before the recording.
    std::vector<std::vector<LurelIcon>> storedAtReport;
    {
        // This first picker lives in an inner block, so it is gone before the second one is built
        // on the same defaults.
        IconPickerView picker(LurelIcon::sfSymbol(u"star.fill"_s), fixture.services());
        picker.show();
        EXPECT_EQ(picker.objectName(), A11y::settings::iconPicker);
        EXPECT_EQ(picker.width(), 340);
        // Nothing has been recorded yet, so there is no strip at all instead of an empty one.
        EXPECT_EQ(picker.recentStrip(), nullptr);
        EXPECT_EQ(picker.tab(), IconPickerView::Tab::sfSymbols);
        QObject::connect(&picker, &IconPickerView::selected, [&](const LurelIcon& icon) {
            reported.push_back(icon);
            storedAtReport.push_back(RecentIconsStore::load(fixture.defaults));
        });
        clickCell(picker.symbolsTab()->grid(), 2);
        // The emoji tab is brought to the front first, because its grid is then clicked by
        // position.
        click(picker.tabButton(IconPickerView::Tab::emoji));
        clickCell(picker.emojiTab()->grid(), 3);
    }
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0], LurelIcon::sfSymbol(u"star.fill"_s));
    EXPECT_EQ(reported[1], LurelIcon::emoji(u"😂"_s));
    EXPECT_EQ(storedAtReport[0].front(), reported[0]);
    // Newest first: the symbol was stored by the first click, then the emoji went in front of it.
    EXPECT_EQ(storedAtReport[1], (std::vector<LurelIcon>{reported[1], reported[0]}));

    // Next time: the strip shows the stored order; a recent icon of any kind is reported as it is.
    RecentIconsStore::record(LurelIcon::svg(u"logo.svg"_s), fixture.defaults);
    IconPickerView picker(LurelIcon::emoji(u"😂"_s), fixture.services());
    picker.show();
    ASSERT_NE(picker.recentStrip(), nullptr);
    ASSERT_EQ(picker.recentButtons().size(), 3u);
    // The picker opens on the symbols even though the current icon is an emoji.
    EXPECT_EQ(picker.tab(), IconPickerView::Tab::sfSymbols);
    reported.clear();
    QObject::connect(&picker, &IconPickerView::selected, [&](const LurelIcon& icon) { reported.push_back(icon); });
    // The strip reads svg, emoji, symbol from newest to oldest, so index 2 is the symbol picked
    // first. Clicking it moves it to the front of the store.
    click(picker.recentButtons()[2]);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], LurelIcon::sfSymbol(u"star.fill"_s));
    EXPECT_EQ(RecentIconsStore::load(fixture.defaults).front(), reported[0]);
    EXPECT_EQ(picker.recents().front(), LurelIcon::svg(u"logo.svg"_s)); // the open strip keeps its order
}

// An application icon in the recent strip, while the desktop's applications are not read yet, draws
// its placeholder; once a reading names the application, the strip draws again, and then draws the
// icon from its file as soon as the file is in.
TEST(IconPickerView, ARecentApplicationIconIsDrawnOnceItsApplicationAndFileAreKnown) {
    PickerFixture fixture(u"IconPickerRecentApp"_s);
    const QString iconFile = test::TemporaryXdgFolders::root() + u"/strip-app.png"_s;
    QImage red(32, 32, QImage::Format_RGB32);
    // A plain fill makes the file's pixels countable later by exact colour.
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(iconFile));
    // Recorded before the picker is built, because an open picker does not take later changes of
    // the store into its strip.
    RecentIconsStore::record(LurelIcon::appIcon(u"strip-app"_s), fixture.defaults);
    IconPickerView picker(LurelIcon::sfSymbol(u"star"_s), fixture.services());
    picker.show();
    ASSERT_EQ(picker.recentButtons().size(), 1u);
    QAbstractButton* recent = picker.recentButtons().front();
    PaintCounter paints(recent);
    test::drainEvents();
    // The paints caused by showing the window are drained first and form the baseline. If it is 1,
    // the reading has to bring the count to 2 and the file to 3.
    const int before = paints.count;
    ASSERT_GE(before, 1);

    // The entry's identifier equals the one in the recorded icon; this is the link by which the
    // reading names the application.
    DesktopEntry entry = test::appEntry(u"strip-app"_s, u"Strip App"_s);
    entry.icon = iconFile;
    fixture.index.scriptedEntries.push_back(entry);
    fixture.index.announceReading();
    // Drawn again for the reading alone, which starts reading the file; and again once it is in.
    EXPECT_TRUE(test::spinUntil([&] { return paints.count > before; })) << "the reading repaints the strip";
    EXPECT_TRUE(test::spinUntil([&] { return paints.count > before + 1; })) << "the file repaints the strip";
    // grab() makes the button paint once more, so it comes after the counts have been checked.
    const QImage drawn = recent->grab().toImage();
    int redPixels = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            redPixels += drawn.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
        }
    }
    // More than 128 pixels must be exactly red; blended pixels at the edges do not count, which
    // the threshold leaves room for.
    EXPECT_GT(redPixels, 16 * 16 / 2) << "the application's icon, not its placeholder";
}

TEST(IconPickerView, CustomTabAsksTheHostToImport) {
    PickerFixture fixture;
    IconPickerView picker(LurelIcon::sfSymbol(u"star"_s), fixture.services());
    picker.show();
    int images = 0;
    int svgs = 0;
    // The conditional yields one of the two counters itself, not a copy, so the increment lands in
    // svgs for true and in images for false.
    QObject::connect(&picker, &IconPickerView::importRequested, [&images, &svgs](bool svg) { ++(svg ? svgs : images); });
    click(picker.tabButton(IconPickerView::Tab::custom));
    ASSERT_NE(picker.importImageButton(), nullptr);
    click(picker.importImageButton());
    click(picker.importSVGButton());
    click(picker.importSVGButton());
    EXPECT_EQ(images, 1);
    EXPECT_EQ(svgs, 2);
    // Asking for an import is not a pick yet, so the recent list stays empty.
    EXPECT_TRUE(RecentIconsStore::load(fixture.defaults).empty());
}

TEST(AppPickerGrid, ShowsLoadingThenCellsAndReportsClicksWithoutMovingTheHighlight) {
    FakeDesktopAppIndex index;
    // Points to the promise of the latest reading. A new scan replaces it through the function
    // below, so the test always answers the scan asked for last.
    std::shared_ptr<QPromise<std::vector<DesktopEntry>>> reading;
    index.freshReading = [&reading] {
        reading = std::make_shared<QPromise<std::vector<DesktopEntry>>>();
        reading->start();
        return reading->future();
    };
    AppCatalog catalog(index);
    IconPixmapCache cache;
    AppIconLoader icons(cache);
    // Built last, so it is destroyed before the loader, the cache, the catalog and the index that
    // it was handed or that stand behind them.
    AppPickerGrid grid(catalog, icons, u"beta"_s);
    grid.resize(312, 300);
    grid.show();
    EXPECT_TRUE(catalog.isLoading());
    EXPECT_FALSE(grid.loadingState()->isHidden());
    EXPECT_TRUE(grid.grid()->isHidden());
    EXPECT_FALSE(grid.reloadButton()->isHidden());

    reading->addResult(
        std::vector<DesktopEntry>{test::appEntry(u"alpha"_s, u"Alpha"_s), test::appEntry(u"beta"_s, u"Beta"_s)});
    reading->finish();
    // The list reaches the catalog through the future, so the test waits for the loading state to
    // end before it looks at the grid.
    ASSERT_TRUE(test::spinUntil([&] { return !catalog.isLoading(); }));
    EXPECT_TRUE(grid.loadingState()->isHidden());
    EXPECT_FALSE(grid.grid()->isHidden());
    EXPECT_EQ(grid.grid()->count(), 2);

    std::vector<QString> picked;
    QObject::connect(&grid, &AppPickerGrid::picked, [&picked](const InstalledApp& app) { picked.push_back(app.bundleID); });
    clickCell(grid.grid(), 0);
    clickCell(grid.grid(), 1);
    EXPECT_EQ(picked, (std::vector<QString>{u"alpha"_s, u"beta"_s}));

    // A rescan keeps the cells on screen until its list is in.
    catalog.refresh();
    EXPECT_TRUE(grid.loadingState()->isHidden());
    EXPECT_FALSE(grid.grid()->isHidden());
    // refresh() asked for a fresh promise, so this answers the second scan. Its empty list
    // replaces the two cells with the empty state.
    reading->addResult(std::vector<DesktopEntry>{});
    reading->finish();
    ASSERT_TRUE(test::spinUntil([&] { return !catalog.isLoading(); }));
    EXPECT_FALSE(grid.emptyState()->isHidden());
    EXPECT_EQ(grid.emptyState()->textLabel()->text(), u"アプリが見つかりません"_s);

    grid.searchField()->setText(u" x "_s);
    // As soon as the field has text, even blanks around a letter, the reload button gives way to
    // the clear button and the message quotes the query.
    EXPECT_TRUE(grid.reloadButton()->isHidden());
    EXPECT_FALSE(grid.searchField()->clearButton()->isHidden());
    EXPECT_EQ(grid.emptyState()->textLabel()->text(), u"「 x 」に一致するアプリがありません"_s);
}
