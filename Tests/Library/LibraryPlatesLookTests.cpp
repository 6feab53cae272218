#include "DesignSystem/Components/SymbolGlyph.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/ActionEditors/ActionValueEditor.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/ActionEditors/ActionKindPicker.hpp"
#include "Features/Settings/Library/LibChoicePicker.hpp"
#include "Features/Settings/Library/LibraryIconRow.hpp"
#include "Features/Settings/Library/LibraryListModel.hpp"
#include "Features/Settings/Library/LibraryListView.hpp"
#include "Features/Settings/Library/LibraryRows.hpp"
#include "Features/Settings/Library/SavedActionEditor.hpp"
#include "Features/Settings/Library/SavedTriggerEditor.hpp"
#include "Library/LibraryFixtures.hpp"
#include "Library/LibraryPaneHarness.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace tessarune;
using namespace tessarune::test;
using namespace Qt::StringLiterals;

namespace library_plates_look {

bool near(QColor actual, QColor expected, int tolerance = 2) {
    return std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

QString describe(QColor colour) {
    return u"rgb(%1, %2, %3)"_s.arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

// A pixel of `window` as drawn, at a point of `widget`.
QColor pixelOf(QWidget& window, QWidget* widget, QPoint at) {
    const QImage image = window.grab().toImage();
    return image.pixelColor(widget->mapTo(&window, at) * image.devicePixelRatio());
}

void showSheet(QWidget& sheet, const QString& shot) {
    sheet.setWindowModality(Qt::NonModal);
    sheet.show();
    drainEvents();
    sheet.grab().save(artifactsDir() + u"/library-plates-"_s + shot + u".png"_s);
}

std::unique_ptr<SavedActionEditor> actionSheet(const SavedAction& action, const QString& shot) {
    auto sheet = std::make_unique<SavedActionEditor>(action, std::vector<QString>{}, ChooserServices{}, nullptr);
    showSheet(*sheet, shot);
    return sheet;
}

QLineEdit* valueField(SavedActionEditor& sheet) {
    for (QLineEdit* edit : sheet.findChildren<QLineEdit*>()) {
        if (edit != sheet.nameField() && edit != sheet.groupField()) {
            return edit;
        }
    }
    return nullptr;
}

} // namespace library_plates_look

using namespace library_plates_look;

// What each control of the two sheets is drawn on, read from a pixel of its plate beside its
// content: the text fields, the menus and the icon row on the field plate the name field has, the
// application chooser and the icon tile on the darker control fill.
TEST(LibraryPlatesLook, EachSheetControlSitsOnItsPlate) {
    const auto urlSheet = actionSheet(SavedAction(libraryID(1), u"動画"_s, Action::urlOpen(u"https://example.com/"_s)), u"url"_s);
    const auto textSheet = actionSheet(SavedAction(libraryID(2), u"署名"_s, Action::text(u"よろしく"_s)), u"text"_s);
    const auto appSheet = actionSheet(SavedAction(libraryID(3), u"端末"_s, Action::appLaunch(u"org.example.Terminal"_s)), u"app"_s);
    const auto windowSheet =
        actionSheet(SavedAction(libraryID(4), u"左半分"_s, Action::windowManagement(WindowOp::leftHalf)), u"window"_s);
    SavedAction withIcon(libraryID(5), u"挨拶"_s, Action::text(u"hello"_s));
    withIcon.setIcon(LurelIcon::emoji(u"👋"_s));
    const auto iconSheet = actionSheet(withIcon, u"icon"_s);
    KeyRecordingHub hub(nullptr, nullptr);
    SavedTrigger trigger(libraryID(6), u"メインを開く"_s, TriggerKind::mouse(2, 0), OperationMode::click);
    SavedTriggerEditor triggerSheet(trigger, hub, nullptr);
    showSheet(triggerSheet, u"trigger"_s);

    const auto side = [](QWidget* w) { return QPoint(3, w->height() / 2); };
    struct Case {
        const char* what;
        QWidget& window;
        QWidget* control;
        QPoint at;
        QColor fill;
    };
    QAbstractButton* iconButton = iconSheet->iconRow()->mainButton();
    QAbstractButton* appButton = appSheet->appChooserButton();
    ASSERT_NE(appButton, nullptr);
    const std::vector<Case> cases{
        {"name field", *urlSheet, urlSheet->nameField(), side(urlSheet->nameField()), LurelColors::glassFieldFill},
        {"kind menu", *urlSheet, urlSheet->kindPicker()->face(), side(urlSheet->kindPicker()->face()), LurelColors::glassFieldFill},
        {"URL field", *urlSheet, valueField(*urlSheet), side(valueField(*urlSheet)), LurelColors::glassFieldFill},
        {"text field", *textSheet, valueField(*textSheet), side(valueField(*textSheet)), LurelColors::glassFieldFill},
        {"trigger mode menu", triggerSheet, triggerSheet.modePicker(), side(triggerSheet.modePicker()), LurelColors::glassFieldFill},
        {"icon row", *iconSheet, iconButton, side(iconButton), LurelColors::glassFieldFill},
        {"icon reset", *iconSheet, iconSheet->iconRow()->resetButton(), QPoint(3, 13), LurelColors::glassFieldFill},
        {"icon tile", *iconSheet, iconButton, QPoint(12, iconButton->height() / 2), LurelColors::glassControlFill},
        {"application chooser", *appSheet, appButton, side(appButton), LurelColors::glassControlFill},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.control, nullptr) << c.what;
        const QColor drawn = pixelOf(c.window, c.control, c.at);
        EXPECT_TRUE(near(drawn, c.fill)) << c.what << ": " << qPrintable(describe(drawn)) << " where "
                                         << qPrintable(describe(c.fill)) << " was expected";
    }

    // The chooser is as wide as the field above it, is heard with the application it holds,
    // lightens under the pointer, is reached by Tab and shows a ring then, and the application above
    // it is named in regular weight.
    EXPECT_EQ(appButton->width(), appSheet->nameField()->width());
    EXPECT_EQ(appButton->accessibleName(), u"アプリを選択…、org.example.Terminal"_s);
    EXPECT_EQ(appButton->focusPolicy(), Qt::TabFocus) << "a click does not leave a ring behind";
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(appButton, &enter);
    EXPECT_TRUE(near(pixelOf(*appSheet, appButton, side(appButton)), LurelColors::glassRowHover, 0));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(appButton, &leave);
    EXPECT_TRUE(near(pixelOf(*appSheet, appButton, side(appButton)), LurelColors::glassControlFill, 0));
    QApplication::setActiveWindow(appSheet.get());
    ASSERT_TRUE(spinUntil([&] { return appSheet->isActiveWindow(); }, 5000));
    const QImage unfocused = appButton->grab().toImage();
    appButton->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(appButton->hasFocus());
    EXPECT_NE(appButton->grab().toImage(), unfocused);
    QLabel* appName = nullptr;
    for (QLabel* label : appSheet->findChildren<QLabel*>()) {
        if (label->text() == u"org.example.Terminal"_s) {
            appName = label;
        }
    }
    ASSERT_NE(appName, nullptr);
    EXPECT_EQ(appName->font().weight(), QFont::Normal);

    // The recorded trigger: its label as it is, beside the check-mark symbol.
    const QString recorded = trigger.kind().displayLabel();
    QLabel* recordedLabel = nullptr;
    for (QLabel* label : triggerSheet.findChildren<QLabel*>()) {
        if (label->text().endsWith(recorded)) {
            recordedLabel = label;
        }
    }
    ASSERT_NE(recordedLabel, nullptr);
    EXPECT_EQ(recordedLabel->text(), recorded);
    const auto glyphs = triggerSheet.findChildren<SymbolGlyph*>();
    EXPECT_TRUE(std::any_of(glyphs.begin(), glyphs.end(), [](SymbolGlyph* glyph) {
        return glyph->symbol() == u"checkmark.circle"_s && glyph->isVisible();
    }));
}

// Neither Return nor Escape closes a sheet or saves it: what was typed stays, and only Cancel closes
// it without saving.
TEST(LibraryPlatesLook, ReturnAndEscapeKeepTheSheetAndCancelClosesIt) {

    SavedActionEditor sheet(std::nullopt, {}, {}, nullptr);
    int saves = 0;
    QObject::connect(&sheet, &EditorScaffold::saveRequested, [&saves] { ++saves; });
    showSheet(sheet, u"keys"_s);
    sheet.nameField()->setFocus();
    sheet.nameField()->setText(u"メール署名"_s);
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(sheet.nameField(), &press);
        drainEvents();
        EXPECT_TRUE(sheet.isVisible()) << key;
        EXPECT_EQ(sheet.result(), QDialog::Rejected) << "not finished yet";
    }
    EXPECT_EQ(sheet.nameField()->text(), u"メール署名"_s);
    EXPECT_EQ(saves, 0);

    bool finished = false;
    QObject::connect(&sheet, &QDialog::rejected, [&finished] { finished = true; });
    sheet.cancelButton()->click();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(sheet.isVisible());
}

namespace library_plates_look {

// The baseline of a one-line label's text, in its parent's coordinates.
int baselineOf(const QLabel* label) {
    const QFontMetrics metrics(label->font());
    const QRect inside = label->contentsRect();
    return label->y() + inside.top() + (inside.height() - metrics.height()) / 2 + metrics.ascent();
}

struct LibraryPaneLook : LibraryPaneHarness {};

} // namespace library_plates_look

// A failed write shows the library's own banner: the field plate with a red hairline, the message in
// the dark ink, where the other panes' banner is red on red.
TEST_F(LibraryPaneLook, AFailedWriteShowsTheLibrarysOwnBanner) {
    open(GlobalLibrary{{}, {textAction(1)}, {}});
    store->failWrites = true;
    pane->deleteRow(pane->actionList(), pane->actionModel()->rowOf(libraryID(1)));
    ASSERT_TRUE(spinUntil([&] { return controller.lastWriteError().has_value(); }));
    drainEvents();
    QWidget* banner = pane->banner();
    ASSERT_TRUE(banner->isVisible());
    pane->grab().save(artifactsDir() + u"/library-plates-banner.png"_s);

    EXPECT_TRUE(near(pixelOf(*pane, banner, QPoint(3, banner->height() / 2)), LurelColors::glassFieldFill));
    auto* message = banner->findChild<QLabel*>();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->palette().color(QPalette::WindowText), withOpacity(LurelColors::textOnLight, 0.75));
    EXPECT_EQ(message->font().pointSizeF(), Typography::font(TextSize::field).pointSizeF());
}

// The section heading's marker stands on the heading's baseline and reaches one point below it; the
// count shares the baseline.
TEST_F(LibraryPaneLook, TheSectionMarkerAndCountStandOnTheHeadingsBaseline) {
    open(GlobalLibrary{{}, {textAction(1)}, {}});
    LibrarySection* section = pane->actionSection();
    QLabel* heading = nullptr;
    for (QLabel* label : section->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->text() == u"送る（項目が実行する中身）"_s) {
            heading = label;
        }
    }
    ASSERT_NE(heading, nullptr);
    QLabel* count = section->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).value(1);
    ASSERT_NE(count, nullptr);
    ASSERT_EQ(count->text(), u"1件"_s);
    QWidget* marker = nullptr;
    for (QWidget* child : section->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->size() == QSize(8, 8)) {
            marker = child;
        }
    }
    ASSERT_NE(marker, nullptr);
    section->grab().save(artifactsDir() + u"/library-plates-section.png"_s);

    const int baseline = baselineOf(heading);
    EXPECT_EQ(marker->geometry().bottom() + 1, baseline + 1);
    EXPECT_NEAR(baselineOf(count), baseline, 1);
}

// The kind label under a row's name has no line limit: in a narrow pane it takes a second line and
// the row grows to hold it; at full width the rows keep their one-line height.
TEST_F(LibraryPaneLook, TheKindLabelWrapsInANarrowPane) {
    open(GlobalLibrary{{}, {SavedAction(libraryID(1), u"署名"_s, Action::urlOpen(u"https://example.com/a/long/path"_s))}, {}});
    LibraryListView* list = pane->actionList();
    const int row = pane->actionModel()->rowOf(libraryID(1));
    const int wide = list->visualRect(pane->actionModel()->index(row)).height();
    EXPECT_EQ(wide, LibraryListView::rowHeight());

    pane->resize(250, 700);
    ASSERT_TRUE(spinUntil([&] { return list->width() < 240; }));
    drainEvents();
    pane->grab().save(artifactsDir() + u"/library-plates-narrow.png"_s);
    const QRect narrow = list->visualRect(pane->actionModel()->index(row));
    EXPECT_GT(narrow.height(), wide);
    EXPECT_GE(list->height(), narrow.bottom() + 1) << "the list is as tall as its grown rows";
}

// The rows are measured again when one changes: in a pane just narrow enough to wrap a long kind
// label, an edit that gives a row that kind grows the row and the list, and an edit back shrinks them.
TEST_F(LibraryPaneLook, AnEditedRowIsMeasuredAgain) {
    const SavedAction shortOne(libraryID(1), u"署名"_s, Action::text(u"t"_s));
    const SavedAction longOne(libraryID(1), u"署名"_s, Action::runShortcut(u"朝"_s, false));
    open(GlobalLibrary{{}, {shortOne, SavedAction(libraryID(2), u"朝"_s, Action::runShortcut(u"朝"_s, false))}, {}});
    LibraryListView* list = pane->actionList();
    LibraryListModel* model = pane->actionModel();
    // A row's own height: its item rectangle without the spacing above it.
    const auto heightOf = [&](int n) {
        const int row = model->rowOf(libraryID(n));
        return list->visualRect(model->index(row)).height() - (row > 0 ? LibraryListView::rowSpacing : 0);
    };
    const int oneLine = LibraryListView::rowHeight();
    int width = pane->width();
    while (heightOf(2) == oneLine && width > 200) {
        width -= 10;
        pane->resize(width, 700);
        ASSERT_TRUE(spinUntil([&] { return list->width() < width; }));
        drainEvents();
    }
    ASSERT_GT(heightOf(2), oneLine) << "the long kind label wraps at " << width;
    ASSERT_EQ(heightOf(1), oneLine) << "the short one does not";
    const int listHeight = list->height();

    awaitTask(controller.addAction(longOne));
    ASSERT_TRUE(spinUntil([&] { return heightOf(1) == heightOf(2) && list->height() > listHeight; }));
    EXPECT_EQ(list->height(), list->heightForWidth(list->width()));

    awaitTask(controller.addAction(shortOne));
    ASSERT_TRUE(spinUntil([&] { return heightOf(1) == oneLine && list->height() == listHeight; }));
}

// The run-Shortcut option's label is the dimmed ink wherever the value editor shows it.
TEST(LibraryPlatesLook, TheClipboardOptionIsDimmedInEveryHostThatShowsIt) {
    for (const ActionValueEditor::Host host : {ActionValueEditor::Host::inspector, ActionValueEditor::Host::library}) {
        ActionValueEditor editor(host, ActionEditorServices{}, ActionDraft::of(Action::runShortcut(u"朝"_s, true)));
        editor.resize(320, editor.sizeHint().height());
        editor.show();
        drainEvents();
        editor.grab().save(artifactsDir() + u"/library-plates-clipboard-"_s +
                           (host == ActionValueEditor::Host::inspector ? u"inspector"_s : u"library"_s) + u".png"_s);
        auto* option = editor.findChild<QCheckBox*>();
        ASSERT_NE(option, nullptr);
        EXPECT_EQ(option->text(), u"クリップボードの内容を渡して実行する"_s);
        EXPECT_EQ(option->palette().color(QPalette::WindowText), withOpacity(LurelColors::textOnLight, 0.6))
            << (host == ActionValueEditor::Host::inspector ? "inspector" : "library");
    }
}

// A short value is shown whole in its pill: the pill is never a fraction of a point too narrow for it.
TEST_F(LibraryPaneLook, AShortValueShowsInItsPill) {
    open(GlobalLibrary{{}, {textAction(1)}, {}});
    LibraryListView* list = pane->actionList();
    const QRect row = list->visualRect(pane->actionModel()->index(pane->actionModel()->rowOf(libraryID(1))));
    const QImage image = list->viewport()->grab().toImage();
    image.save(artifactsDir() + u"/library-plates-short-value.png"_s);
    // The right half of the row holds only the pill while its buttons are hidden: its text is the
    // only dark ink there.
    int dark = 0;
    const double ratio = image.devicePixelRatio();
    for (int y = row.top(); y <= row.bottom(); ++y) {
        for (int x = row.center().x(); x < row.right() - 12; ++x) {
            if (image.pixelColor(QPoint(x, y) * ratio).lightness() < 160) {
                ++dark;
            }
        }
    }
    EXPECT_GT(dark, 5) << "the value \"t1\" is drawn";
}
