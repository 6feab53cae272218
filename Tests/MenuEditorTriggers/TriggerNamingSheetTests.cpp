/*
 * Checks the naming sheet alone, without a section or a library behind it. The tests type into its
 * field, send keys straight to its widgets and count the saved and cancelled signals. The sheet
 * only reports: it stays open after a save, a cancel or a close, which is why one sheet can give
 * two signals in a row.
 */
#include "Features/Settings/MenuEditor/TriggerNamingSheet.hpp"

#include "Support/TestArtifacts.hpp"
#include "TriggerFixture.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

// Delivers the press synchronously and straight to the target, whatever has the focus, so the
// effect can be checked on the next line. No release follows.
void press(QWidget* target, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
}

} // namespace

TEST(TriggerNamingSheet, OnlyANameWithAVisibleCharacterIsSavedAndItArrivesTrimmed) {
    struct Case {
        const char* name;
        QString typed;
        // The name the signal must carry, or nullopt when the typed text has to be refused.
        std::optional<QString> saved;
    };
    const std::vector<Case> cases = {
        {"empty", QString(), std::nullopt},
        {"spaces only", QStringLiteral("   "), std::nullopt},
        {"tabs and an ideographic space only", QStringLiteral("\t\u3000\t"), std::nullopt},
        {"spaces and tabs at the ends", QStringLiteral(" \tメインを開く \t"), QStringLiteral("メインを開く")},
        {"a full-width and an em space", QStringLiteral("\u3000\u2003名前\u3000"), QStringLiteral("名前")},
        {"inner white space stays", QStringLiteral("  A  B  "), QStringLiteral("A  B")},
    };
    for (const Case& c : cases) {
        TriggerNamingSheet sheet(test::middleButton(), nullptr);
        QStringList saved;
        QObject::connect(&sheet, &TriggerNamingSheet::saved, [&](const QString& name) { saved << name; });
        sheet.show();
        sheet.nameField()->setText(c.typed);
        EXPECT_EQ(sheet.saveButton()->isEnabled(), c.saved.has_value()) << c.name;
        press(sheet.nameField(), Qt::Key_Return);
        // Both ways are tried in the refused cases too. click() does nothing on a disabled button,
        // so there the Return press is what could still let a blank name through.
        sheet.saveButton()->click();
        if (c.saved) {
            // One save does not shut the sheet, so Return gives the first signal and the button
            // the second.
            ASSERT_EQ(saved.size(), 2) << c.name << ": Return and the button both save";
            EXPECT_EQ(saved[0], *c.saved) << c.name;
        } else {
            EXPECT_EQ(saved.size(), 0) << c.name;
        }
    }
}

TEST(TriggerNamingSheet, ShowsTheKindAndEndsOnlyThroughItsPresenter) {
    struct Case {
        TriggerKind kind;
        QString symbol;
        QString label;
    };
    for (const Case& c : {Case{test::ctrlShiftSpace(), QStringLiteral("keyboard"), test::ctrlShiftSpace().displayLabel()},
                          Case{test::middleButton(), QStringLiteral("cursorarrow.click"), QStringLiteral("ミドル")}}) {
        EXPECT_EQ(TriggerNamingSheet::kindSymbol(c.kind), c.symbol);
        TriggerNamingSheet sheet(c.kind, nullptr);
        EXPECT_EQ(sheet.kindLabel()->text(), c.label);
    }

    TriggerNamingSheet sheet(test::ctrlShiftSpace(), nullptr);
    int cancelled = 0;
    QObject::connect(&sheet, &TriggerNamingSheet::cancelled, [&] { ++cancelled; });
    sheet.show();
    EXPECT_EQ(sheet.width(), TriggerNamingSheet::sheetWidth);
    sheet.nameField()->setText(QStringLiteral("メインを開く"));
    // Escape is not the sheet's: neither in the field nor on the sheet does it cancel or close.
    press(sheet.nameField(), Qt::Key_Escape);
    press(&sheet, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 0);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.nameField()->text(), QStringLiteral("メインを開く"));
    sheet.close();
    sheet.cancelButton()->click();
    // close() is turned into a cancel request and counts as one, the cancel button as the other;
    // the two Escapes before added none.
    EXPECT_EQ(cancelled, 2);
    EXPECT_TRUE(sheet.isVisible()) << "the sheet never closes itself";
    sheet.grab().save(test::artifactsDir() + QStringLiteral("/trigger-naming-sheet.png"));
}
