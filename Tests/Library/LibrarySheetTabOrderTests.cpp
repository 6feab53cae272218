#include "Features/Settings/ActionEditors/Vocabulary/ActionKinds.hpp"
#include "Features/Settings/Library/SavedActionEditor.hpp"
#include "Support/KindPicks.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace library_sheet_tab_order {

// The widget Tab moves the focus to from `from`, as Qt finds it: the next one on the window's chain
// that takes Tab and is shown and enabled.
QWidget* nextStop(QWidget* from) {
    for (QWidget* widget = from->nextInFocusChain(); widget != from; widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isVisibleTo(from->window()) &&
            widget->isEnabled()) {
            return widget;
        }
    }
    return nullptr;
}

} // namespace library_sheet_tab_order

using namespace library_sheet_tab_order;

// What the sheet builds again stands on the Tab chain where it is drawn: after a kind change the
// kind's next stop is the new value's field, and after typing in the group field its next stop is
// the first of the remade chips. The kind drop-down is named by its label, its value described.
TEST(LibrarySheetTabOrder, RebuiltValueAndChipsFollowWhatIsDrawnBeforeThem) {
    SavedActionEditor sheet(std::nullopt, {u"仕事"_s, u"家"_s}, ChooserServices{}, nullptr);
    sheet.setWindowModality(Qt::NonModal);
    sheet.show();
    test::drainEvents();

    test::pickKind(*sheet.kindPicker(), Action::Kind::text);
    ASSERT_EQ(sheet.state().kind, Action::Kind::text);
    auto* field = qobject_cast<QLineEdit*>(nextStop(sheet.kindPicker()->face()));
    EXPECT_NE(field, nullptr);
    EXPECT_TRUE(sheet.isAncestorOf(field) && field != sheet.nameField() && field != sheet.groupField());
    QAccessibleInterface* kind = QAccessible::queryAccessibleInterface(sheet.kindPicker()->face());
    EXPECT_EQ(kind->role(), QAccessible::ComboBox);
    EXPECT_EQ(kind->text(QAccessible::Name), u"種類"_s);
    EXPECT_EQ(kind->text(QAccessible::Value), ActionKinds::libraryLabel(Action::Kind::text));

    sheet.groupField()->setText(u"仕"_s);
    test::drainEvents();
    auto* chip = qobject_cast<QAbstractButton*>(nextStop(sheet.groupField()));
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(sheet.groupChips()->isAncestorOf(chip));
    EXPECT_EQ(chip->text(), u"仕事"_s);
}

// Every Tab stop of the sheet is a control a reader can name; the row that holds the group chips
// scrolls them but is no stop of its own.
TEST(LibrarySheetTabOrder, EveryStopIsANamedControl) {
    SavedActionEditor sheet(std::nullopt, {u"仕事"_s, u"家"_s}, ChooserServices{}, nullptr);
    sheet.setWindowModality(Qt::NonModal);
    sheet.show();
    test::drainEvents();
    ASSERT_TRUE(sheet.groupChipRow()->isVisible());
    QStringList nameless;
    QWidget* stop = sheet.nameField();
    for (int steps = 0; steps < 40; ++steps) {
        stop = nextStop(stop);
        if (stop == nullptr || stop == sheet.nameField()) {
            break;
        }
        if (QAccessible::queryAccessibleInterface(stop)->text(QAccessible::Name).trimmed().isEmpty()) {
            nameless.append(QString::fromLatin1(stop->metaObject()->className()) + u" "_s + stop->objectName());
        }
    }
    EXPECT_EQ(stop, sheet.nameField()) << "the chain comes round";
    EXPECT_TRUE(nameless.isEmpty()) << qPrintable(nameless.join(u", "_s));
}
