#include "Features/Settings/ActionEditors/Vocabulary/ActionKinds.hpp"
#include "Features/Settings/Library/LibChoicePicker.hpp"
#include "Features/Settings/Library/SavedActionEditor.hpp"

#include <QMenu>

#include <gtest/gtest.h>

using namespace tessarune;

// The saved-action sheet's kind menu lists the nine kinds under their library titles, each with its symbol.
TEST(LibraryKindMenu, EveryKindEntryCarriesItsSymbol) {
    SavedActionEditor sheet(std::nullopt, {}, ChooserServices{}, nullptr);
    const QMenu* menu = sheet.kindPicker()->menu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> entries = menu->actions();
    ASSERT_EQ(size_t(entries.size()), ActionKinds::stepKinds().size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Action::Kind kind = ActionKinds::stepKinds()[size_t(i)];
        EXPECT_TRUE(entries[i]->text().startsWith(ActionKinds::libraryLabel(kind))) << rawText(kind);
        EXPECT_FALSE(entries[i]->icon().isNull()) << rawText(kind);
    }
}
