/*
 * Opens a SavedActionEditor on a saved keystroke action and checks its row of group chips and the
 * font of its recorded combination. Tests get their sheet from openSheet, which shows it and
 * drains events so that sizes and visibility can be read at once. The group names passed in decide
 * what the row holds, while the action itself stays the same. Wheel turns and clicks are sent as
 * events to the widgets, and the results are read from the scroll bar and the group field.
 */
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecorderView.hpp"
#include "Features/Settings/Library/SavedActionEditor.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

using namespace tessarune;

namespace library_sheet_group_row_tests {

// Numbering starts at 1, so the list includes group 3, which openSheet gives its action, and ends
// with group 12, which the click test expects.
std::vector<QString> twelveGroups() {
    std::vector<QString> groups;
    for (int n = 1; n <= 12; ++n) {
        groups.push_back(QStringLiteral("仕事のグループ %1").arg(n));
    }
    return groups;
}

std::unique_ptr<SavedActionEditor> openSheet(std::vector<QString> groups) {
    const SavedAction saved(QUuid::createUuid(), QStringLiteral("コピー"), Action::keystroke(KeyCombo(8, 0x100000)),
                            QStringLiteral("仕事のグループ 3"));
    auto sheet = std::make_unique<SavedActionEditor>(saved, std::move(groups), ChooserServices{}, nullptr);
    sheet->setWindowModality(Qt::NonModal);
    sheet->show();
    test::drainEvents();
    return sheet;
}

// The horizontal delta is zero, so any sideways movement has to come from the row turning a
// vertical wheel step into a horizontal one.
void turnWheel(QWidget* target, int angleY) {
    const QPointF at = QRectF(target->rect()).center();
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, angleY), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &wheel);
    test::drainEvents();
}

} // namespace library_sheet_group_row_tests

using namespace library_sheet_group_row_tests;

// More groups than the sheet is wide: each chip keeps its whole name and the row scrolls sideways,
// a vertical wheel turn included.
TEST(LibrarySheetGroupRow, ManyGroupsKeepTheirWholeNamesInASidewaysRow) {
    auto sheet = openSheet(twelveGroups());
    const auto chips = sheet->groupChips()->findChildren<QAbstractButton*>();
    ASSERT_EQ(chips.size(), 12);
    // The advance is fractional and widths are whole, hence the rounding up below: a name 80.3
    // wide needs a chip of at least 81 + 18 = 99.
    const QFontMetricsF metrics(withEmojiFallback(Typography::font(11, QFont::Medium)));
    for (const QAbstractButton* chip : chips) {
        EXPECT_GE(chip->width() - 18, std::ceil(metrics.horizontalAdvance(chip->text())))
            << chip->text().toStdString() << " is cut";
    }
    QScrollArea* row = sheet->groupChipRow();
    ASSERT_NE(row, nullptr);
    EXPECT_LE(row->width(), sheet->width());
    EXPECT_EQ(row->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QScrollBar* bar = row->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "twelve chips are wider than the sheet";
    sheet->grab().save(test::artifactsDir() + QStringLiteral("/library-sheet-12-groups.png"));

    // Down goes first, since a row resting at 0 could not move back on an upward turn.
    turnWheel(row->viewport(), -120);
    EXPECT_GT(bar->value(), 0) << "turning the wheel down moves the row to the right";
    const int moved = bar->value();
    turnWheel(row->viewport(), 120);
    EXPECT_LT(bar->value(), moved);

    // A click on a chip scrolled into view still picks it.
    bar->setValue(bar->maximum());
    test::drainEvents();
    QAbstractButton* last = chips.last();
    test::clickAt(last, QRectF(last->rect()).center());
    test::drainEvents();
    // The action starts in group 3, so this text can't be left over from opening the sheet.
    EXPECT_EQ(sheet->groupField()->text(), QStringLiteral("仕事のグループ 12"));
}

// The action still names a group here, so the row's visibility has to follow the list of groups
// and not the action's own.
TEST(LibrarySheetGroupRow, NoGroupsNoRow) {
    auto sheet = openSheet({});
    EXPECT_FALSE(sheet->groupChipRow()->isVisible());
}

// The sheet shows the recorded combination a little smaller than the inspector does.
TEST(LibrarySheetGroupRow, TheRecordedCombinationIsFourteenPointMonospaced) {
    auto sheet = openSheet({});
    ASSERT_NE(sheet->keystrokeField(), nullptr);
    EXPECT_EQ(sheet->keystrokeField()->comboFont(), Typography::font(14, QFont::Medium, Typography::Design::monospaced));
    EXPECT_TRUE(sheet->keystrokeField()->texts().value(0).contains(QStringLiteral("Ctrl")));
}
