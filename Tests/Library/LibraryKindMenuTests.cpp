#include "Features/Settings/ActionEditors/Vocabulary/ActionKinds.hpp"
#include "Features/Settings/Library/SavedActionEditor.hpp"
#include "Support/KindPicks.hpp"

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
