#include "DesignSystem/LurelColors.hpp"
#include "Features/Settings/Library/SavedActionEditor.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace {

// Whether two colours differ by at most `tolerance` in each channel (antialiasing and rounding).
bool sheetLookNear(QColor actual, QColor expected, int tolerance = 2) {
    return std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

QColor sheetLookBlend(QColor over, QColor under, double opacity) {
    const auto channel = [opacity](int top, int bottom) { return qRound(top * opacity + bottom * (1 - opacity)); };
    return QColor(channel(over.red(), under.red()), channel(over.green(), under.green()), channel(over.blue(), under.blue()));
}

// A pixel of the sheet as drawn, at a point of `widget`.
QColor sheetLookPixel(QWidget& sheet, QWidget* widget, QPoint at) {
    const QImage image = sheet.grab().toImage();
    return image.pixelColor(widget->mapTo(&sheet, at) * image.devicePixelRatio());
}

// A saved URL action's sheet, shown and active.
class LibrarySheetLook : public ::testing::Test {
protected:
    void SetUp() override {
        sheet.setWindowModality(Qt::NonModal);
        sheet.show();
        QApplication::setActiveWindow(&sheet);
        ASSERT_TRUE(test::spinUntil([&] { return sheet.isActiveWindow(); }, 5000));
    }

    SavedActionEditor sheet{SavedAction(QUuid::createUuid(), u"動画"_s, Action::urlOpen(u"https://example.com/"_s)), {}, {},
                            nullptr};
};

} // namespace

// The footer band, Save's fill enabled and dimmed when nothing can be saved, and the focus rings the
// keyboard brings: what a user sees of the sheet's frame, read back from its pixels.
TEST_F(LibrarySheetLook, TheFooterBandAndSaveFollowTheStateAndKeyboardFocusShowsARing) {
    sheet.grab().save(test::artifactsDir() + u"/library-sheet-look.png"_s);

    auto* band = sheet.findChild<QWidget*>(u"library.editor.footer"_s);
    ASSERT_NE(band, nullptr);
    EXPECT_TRUE(sheetLookNear(sheetLookPixel(sheet, band, QPoint(3, band->height() / 2)), LurelColors::darkSurface));
    EXPECT_TRUE(sheetLookNear(sheetLookPixel(sheet, band, QPoint(3, 0)), LurelColors::glassFieldStroke));
    EXPECT_GE(band->geometry().bottom(), sheet.height() - 1) << "the band sits at the sheet's foot";

    QAbstractButton* save = sheet.saveButton();
    const QPoint fillPoint(4, save->height() / 2); // beside the label, inside the rounded corners
    ASSERT_TRUE(save->isEnabled());
    EXPECT_TRUE(sheetLookNear(sheetLookPixel(sheet, save, fillPoint), LurelColors::ringCore));

    int saves = 0;
    QObject::connect(&sheet, &EditorScaffold::saveRequested, [&saves] { ++saves; });
    sheet.nameField()->clear();
    ASSERT_FALSE(save->isEnabled()) << "no name, nothing to save";
    EXPECT_TRUE(sheetLookNear(sheetLookPixel(sheet, save, fillPoint),
                              sheetLookBlend(LurelColors::ringCore, LurelColors::darkSurface, 0.45)));
    test::clickAt(save, QRectF(save->rect()).center());
    EXPECT_EQ(saves, 0);

    // The name field and Cancel: each shows a ring only while the keyboard is on it.
    for (QWidget* control : std::vector<QWidget*>{sheet.nameField(), sheet.cancelButton()}) {
        control->clearFocus();
        const QImage before = control->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        EXPECT_NE(control->grab().toImage(), before) << control->metaObject()->className();
    }
    EXPECT_EQ(sheet.cancelButton()->focusPolicy(), Qt::TabFocus) << "a click does not leave a ring behind";
}

// The sheet opens with the keyboard in its first field, and Tab reaches Cancel and Save after the fields.
TEST_F(LibrarySheetLook, TheKeyboardStartsInTheNameAndReachesTheButtonsLast) {
    EXPECT_EQ(QApplication::focusWidget(), sheet.nameField());

    sheet.groupField()->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> reached;
    for (int step = 0; step < 2; ++step) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
        reached.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(reached, (std::vector<QWidget*>{sheet.cancelButton(), sheet.saveButton()}));
}
