#include "Features/Settings/ActionEditors/Vocabulary/ActionKinds.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/OperationNames.hpp"
#include "Features/Settings/Library/LibChoicePicker.hpp"
#include "Features/Settings/Library/SavedActionEditor.hpp"
#include "Features/Settings/Library/SavedTriggerEditor.hpp"
#include "Support/KindPicks.hpp"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace tessarune;

// The saved-action sheet's kind list offers the step kinds under their library titles, each with
// its symbol, the kind shown checked.
TEST(LibraryKindMenu, EveryKindEntryCarriesItsSymbol) {
    SavedActionEditor sheet(std::nullopt, {}, ChooserServices{}, nullptr);
    sheet.setWindowModality(Qt::NonModal);
    sheet.show();
    test::drainEvents();
    ActionKindPicker& picker = *sheet.kindPicker();
    test::clickAt(picker.face(), QRectF(picker.face()->rect()).center());
    test::drainEvents();
    ASSERT_NE(picker.list(), nullptr);
    const auto& options = picker.list()->options();
    ASSERT_EQ(options.size(), ActionKinds::stepKinds().size());
    for (size_t i = 0; i < options.size(); ++i) {
        const Action::Kind kind = ActionKinds::stepKinds()[i];
        EXPECT_EQ(options[i].title, ActionKinds::libraryLabel(kind)) << rawText(kind);
        EXPECT_EQ(options[i].systemImage, ActionKinds::symbol(kind)) << rawText(kind);
        EXPECT_EQ(options[i].isSelected, kind == Action::Kind::keystroke) << rawText(kind);
    }
}

// The trigger sheet's operation mode is a dropdown as the trigger rows' is: a combo box named by its
// label with the mode as its value, whose list opens on the mode stored; a pick sets the sheet's
// mode and closes the list, and a held Return's repeats in the list pick nothing.
TEST(LibraryKindMenu, TheTriggerSheetsModeIsADropdownNamedByItsLabel) {
    KeyRecordingHub hub(nullptr, nullptr);
    const SavedTrigger stored(QUuid::createUuid(), QStringLiteral("サイド"), TriggerKind::mouse(3, 0), OperationMode::toggle);
    SavedTriggerEditor sheet(stored, hub, nullptr);
    sheet.setWindowModality(Qt::NonModal);
    sheet.show();
    test::drainEvents();
    LibChoicePicker& picker = *sheet.modePicker();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(picker.face());
    EXPECT_EQ(face->role(), QAccessible::ComboBox);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("操作モード"));
    EXPECT_EQ(face->text(QAccessible::Value), OperationNames::displayName(OperationMode::toggle));

    test::clickAt(picker.face(), QRectF(picker.face()->rect()).center());
    test::drainEvents();
    ASSERT_NE(picker.list(), nullptr);
    const auto& options = picker.list()->options();
    const auto modes = allCases<OperationMode>();
    ASSERT_EQ(options.size(), modes.size());
    for (size_t i = 0; i < modes.size(); ++i) {
        EXPECT_EQ(options[i].title, OperationNames::displayName(modes[i])) << i;
        EXPECT_EQ(options[i].isSelected, modes[i] == OperationMode::toggle) << i;
    }
    EXPECT_TRUE(picker.list()->hasFocus());
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(picker.list(), &up);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    QApplication::sendEvent(picker.list(), &repeat);
    EXPECT_EQ(sheet.state().operationMode, OperationMode::toggle) << "a repeat picks nothing";
    const int row = picker.list()->currentIndex().row();
    ASSERT_NE(modes[size_t(row)], OperationMode::toggle);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(picker.list(), &press);
    test::drainEvents();
    EXPECT_EQ(sheet.state().operationMode, modes[size_t(row)]);
    EXPECT_EQ(picker.face()->title(), OperationNames::displayName(modes[size_t(row)]));
    EXPECT_EQ(picker.popover(), nullptr);
}
