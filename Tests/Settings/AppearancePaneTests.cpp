/*
 * Exercises the appearance settings from their smallest parts up to the whole pane: value texts
 * and steps, sliders, preset chips, the pane's model, the placing of the preview, its controller
 * and last the pane in a window. An edit goes from a control into GlobalSettingsViewModel, which
 * shows it at once and stores it later, and a visible preview is redrawn with it. As storing
 * finishes later, the tests run the event loop before they count saves or read the store. Fakes
 * supply the screens and the pointer, so expected positions are plain arithmetic on the rectangles
 * given here.
 */
#include "DesignSystem/Components/FieldGroup.hpp"
#include "DesignSystem/Components/GlyphButton.hpp"
#include "DesignSystem/Components/SettingsWriteErrorBanner.hpp"
#include "DesignSystem/Components/SwitchToggle.hpp"
#include "Features/LurelRing/Panel/FloatingLurelPanel.hpp"
#include "Features/LurelRing/Views/LurelRingView.hpp"
#include "Features/Settings/Panes/AppearanceControls.hpp"
#include "Features/Settings/Panes/AppearancePane.hpp"
#include "Features/Settings/Panes/AppearancePaneModel.hpp"
#include "Features/Settings/Panes/AppearancePreviewController.hpp"
#include "Features/Settings/Panes/AppearancePreviewPlacement.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "Platform/Fake/FakeFloatingWindowSupport.hpp"
#include "Platform/Fake/FakeScreenLayout.hpp"
#include "Settings/ChooserTestSupport.hpp"
#include "Settings/PaneTestSupport.hpp"
#include "Support/TestArtifacts.hpp"

#include <QScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QSlider>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace {

using PaneDisplay = RingAppearance::LabelDisplay;
using PanePreset = RingAppearance::ShapePreset;
using PaneFields = RingAppearance::Fields;

// Records what the pane asks of its preview.
struct RecordingPreview final : AppearancePreviewing {
    // calls keeps the order of the requests and last the newest appearance. hide() leaves last
    // alone, so it can still be read after the preview has gone.
    QStringList calls;
    RingAppearance last;
    void show(const RingAppearance& appearance) override {
        calls << u"show"_s;
        last = appearance;
    }
    void update(const RingAppearance& appearance) override {
        calls << u"update"_s;
        last = appearance;
    }
    void hide() override { calls << u"hide"_s; }
};

// Two monitors side by side, the second one larger and not primary.
std::vector<ScreenArea> twoScreens() {
    // Each work area differs from its full frame, by 25 at the top of the first screen and by 40
    // at the bottom of the second, so centring on the wrong rectangle would give another origin.
    return {ScreenArea{QRect(0, 0, 1920, 1080), QRect(0, 25, 1920, 1055), 1.0, true},
            ScreenArea{QRect(1920, 0, 2560, 1440), QRect(1920, 0, 2560, 1400), 1.0, false}};
}

} // namespace

TEST(AppearancePaneModel, ValueTextsAtTheirBoundsAndTheStepperRule) {
    struct Format {
        QString (*format)(double);
        double value;
        QString text;
    };
    // The hover text shows how far the value lies between 1.0 and 1.12, not the value itself: 1.05
    // is 0.05 of 0.12, or 41.7, shown as 42%.
    const std::vector<Format> formats{
        {&AppearancePaneModel::multiplierFormat, 0.85, u"0.85×"_s},
        {&AppearancePaneModel::multiplierFormat, 1.0, u"1.00×"_s},
        {&AppearancePaneModel::multiplierFormat, 1.25, u"1.25×"_s},
        {&AppearancePaneModel::multiplierFormat, 1.2, u"1.20×"_s},
        {&AppearancePaneModel::percentFormat, 0.0, u"0%"_s},
        {&AppearancePaneModel::percentFormat, 0.46, u"46%"_s},
        {&AppearancePaneModel::percentFormat, 0.005, u"1%"_s}, // half away from zero
        {&AppearancePaneModel::percentFormat, 1.0, u"100%"_s},
        {&AppearancePaneModel::hoverPercentFormat, 1.0, u"0%"_s},
        {&AppearancePaneModel::hoverPercentFormat, 1.05, u"42%"_s},
        {&AppearancePaneModel::hoverPercentFormat, 1.12, u"100%"_s},
    };
    for (const Format& f : formats) {
        EXPECT_EQ(f.format(f.value), f.text) << f.value;
    }

    struct Step {
        int64_t value;
        bool up;
        std::optional<int64_t> result;
    };
    // A step that would pass a bound stops on it, and a step that cannot bring the value nearer to
    // the range or move it inside gives nullopt. So 315 up gives 320 rather than 325, 1000 down
    // gives 320 rather than 990, and 1000 up gives nothing.
    const std::vector<Step> steps{
        {180, true, 190},   {180, false, 170},  {320, true, std::nullopt}, {120, false, std::nullopt},
        {315, true, 320},   {125, false, 120},  // never past a bound
        {1000, true, std::nullopt}, {1000, false, 320}, // a stored value above the range only comes back into it
        {50, false, std::nullopt},  {50, true, 120},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(AppearancePaneModel::stepped(s.value, 120, 320, 10, s.up), s.result) << s.value << (s.up ? " up" : " down");
    }
    // Adding 10 to a value 3 below the largest int64_t would overflow, so the room left has to be
    // compared before the addition.
    EXPECT_EQ(AppearancePaneModel::stepped(std::numeric_limits<int64_t>::max() - 3, 0, std::numeric_limits<int64_t>::max(), 10, true),
              std::numeric_limits<int64_t>::max())
        << "no overflow at the top";
}

// The keys of a slider with the focus: an arrow moves the value by one step of its readout, Page Up
// and Page Down by ten, never out of the range; a value between two steps goes to the next one in the
// key's direction.
TEST(AppearanceSlider, ArrowAndPageKeysMoveByStepsOfTheReadout) {
    using Model = AppearancePaneModel;
    struct Case {
        RingAppearance::Range range;
        QString (*format)(double);
        double step;
        double start;
        Qt::Key key;
        int presses;
        double value;
        QString readout;
    };
    // Steps are counted on the grid of the readout. From 1.0035 the next grid value is 1.01 to the
    // right and 1.00 to the left, not 1.0135 or 0.9935. One hover step is a hundredth of the 0.12
    // range, 0.0012, so Page Up from 1.0504 (42%) adds 0.012 and gives 1.0624 (52%). Three Page
    // Ups from 1.0 stop at the end of the range, 1.2.
    const Case cases[] = {
        {RingAppearance::ringScaleRange, &Model::multiplierFormat, Model::multiplierStep, 1.0, Qt::Key_Right, 1, 1.01, u"1.01×"_s},
        {RingAppearance::ringScaleRange, &Model::multiplierFormat, Model::multiplierStep, 1.0, Qt::Key_Right, 10, 1.10, u"1.10×"_s},
        {RingAppearance::ringScaleRange, &Model::multiplierFormat, Model::multiplierStep, 1.0, Qt::Key_Up, 1, 1.01, u"1.01×"_s},
        {RingAppearance::ringScaleRange, &Model::multiplierFormat, Model::multiplierStep, 1.0, Qt::Key_Left, 3, 0.97, u"0.97×"_s},
        {RingAppearance::ringScaleRange, &Model::multiplierFormat, Model::multiplierStep, 1.0, Qt::Key_Down, 1, 0.99, u"0.99×"_s},
        {RingAppearance::ringScaleRange, &Model::multiplierFormat, Model::multiplierStep, 1.0, Qt::Key_PageUp, 1, 1.10, u"1.10×"_s},
        {RingAppearance::ringScaleRange, &Model::multiplierFormat, Model::multiplierStep, 1.0, Qt::Key_PageDown, 1, 0.90, u"0.90×"_s},
        {RingAppearance::ringScaleRange, &Model::multiplierFormat, Model::multiplierStep, 1.0, Qt::Key_PageUp, 3, 1.2, u"1.20×"_s},
        {RingAppearance::ringScaleRange, &Model::multiplierFormat, Model::multiplierStep, 0.85, Qt::Key_Left, 1, 0.85, u"0.85×"_s},
        {RingAppearance::ringScaleRange, &Model::multiplierFormat, Model::multiplierStep, 1.0035, Qt::Key_Right, 1, 1.01, u"1.01×"_s},
        {RingAppearance::ringScaleRange, &Model::multiplierFormat, Model::multiplierStep, 1.0035, Qt::Key_Left, 1, 1.0, u"1.00×"_s},
        {RingAppearance::lurelSizeRange, &Model::multiplierFormat, Model::multiplierStep, 1.25, Qt::Key_PageDown, 1, 1.15, u"1.15×"_s},
        {RingAppearance::lurelCornerRange, &Model::percentFormat, Model::percentStep, 0.46, Qt::Key_Right, 1, 0.47, u"47%"_s},
        {RingAppearance::lurelCornerRange, &Model::percentFormat, Model::percentStep, 0.0, Qt::Key_PageUp, 1, 0.1, u"10%"_s},
        {RingAppearance::hoverLiftRange, &Model::hoverPercentFormat, Model::hoverPercentStep, 1.0, Qt::Key_Right, 1, 1.0012, u"1%"_s},
        {RingAppearance::hoverLiftRange, &Model::hoverPercentFormat, Model::hoverPercentStep, 1.0504, Qt::Key_PageUp, 1, 1.0624, u"52%"_s},
        {RingAppearance::hoverLiftRange, &Model::hoverPercentFormat, Model::hoverPercentStep, 1.12, Qt::Key_Up, 1, 1.12, u"100%"_s},
    };
    for (const Case& c : cases) {
        // Value, counter and slider are made anew for each case. The binding's lambdas refer to
        // the two locals, which are declared first and so outlive the slider.
        double value = c.start;
        int writes = 0;
        AppearanceSlider slider(u"slider"_s, Binding<double>{[&] { return value; }, [&](double v) {
            value = v;
            ++writes;
        }}, c.range, c.format, c.step);
        for (int press = 0; press < c.presses; ++press) {
            QKeyEvent event(QEvent::KeyPress, c.key, Qt::NoModifier);
            QApplication::sendEvent(slider.slider(), &event);
        }
        const std::string at = c.readout.toStdString() + " from " + std::to_string(c.start);
        // Steps such as 0.01 have no exact binary form, so the value is compared with a tolerance
        // and the readout as exact text.
        EXPECT_NEAR(value, c.value, 1e-9) << at;
        EXPECT_EQ(slider.valueText(), c.readout) << at;
        // This holds at the end of a range too: Left at 0.85 leaves the value as it is and still
        // writes once.
        EXPECT_EQ(writes, c.presses) << at << ": every press is one change";
    }
}

// The binding is just a getter and a setter and announces nothing, so refresh() is called after
// each change to make the chips read the value again.
TEST(ShapePresetRow, HighlightsTheMatchingPresetAndAClickWritesItsShapeOnly) {
    RingAppearance appearance;
    int writes = 0;
    ShapePresetRow row(Binding<RingAppearance>{[&] { return appearance; }, [&](RingAppearance value) {
                                                   appearance = value;
                                                   ++writes;
                                               }});
    struct Case {
        const char* name;
        PaneFields fields;
        int selected; // -1: none
    };
    // The corner of the standard shape is 0.46, and a value matches while it is less than 0.005
    // away: 0.4649 is 0.0049 off and still standard, 0.465 is not. Size counts as well, so a size
    // of 1.2 with the other fields at their defaults selects no chip.
    const std::vector<Case> cases{
        {"defaults: standard", PaneFields{}, 0},
        {"round", PaneFields{.lurelCorner = 1.0}, 1},
        {"square", PaneFields{.lurelCorner = 0.12}, 2},
        {"dense", PaneFields{.lurelSize = 0.95, .lurelSpacing = 0.88}, 3},
        {"spacious", PaneFields{.lurelSize = 1.1, .lurelSpacing = 1.15, .lurelCorner = 0.5}, 4},
        {"just inside the tolerance", PaneFields{.lurelCorner = 0.4649}, 0},
        {"at the tolerance: custom", PaneFields{.lurelCorner = 0.465}, -1},
        {"custom size", PaneFields{.lurelSize = 1.2}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        appearance = RingAppearance(c.fields);
        row.refresh();
        // All five chips are looked at, so a highlight left over from the case before would show,
        // and with -1 none may be selected.
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(row.chips()[size_t(i)]->isSelected(), i == c.selected) << i;
        }
    }

    // From a custom shape, a click moves the three shape values and nothing else, in one write.
    const PaneFields custom{.ringScale = 1.2, .hoverLift = 1.1, .animationsEnabled = false, .tooltipMaxWidth = 1000,
                        .lurelSize = 1.2, .background = RingAppearance::Background::transparent,
                        .labelDisplay = PaneDisplay::textOnly, .itemShadowOpacity = 0.3, .hoverShadowOpacity = 0.2,
                        .tooltipShadowOpacity = 0.1};
    appearance = RingAppearance(custom);
    row.refresh();
    test::clickAt(row.chips()[3], QRectF(row.chips()[3]->rect()).center());
    EXPECT_EQ(writes, 1);
    // Starting from a copy of the custom fields makes the comparison cover the fields that a
    // preset must leave alone, such as the ring scale and the shadows. The corner is set to 0.46
    // because the dense preset uses the standard one.
    PaneFields expected = custom;
    expected.lurelSize = 0.95;
    expected.lurelSpacing = 0.88;
    expected.lurelCorner = 0.46;
    EXPECT_EQ(appearance.fields(), expected);
    row.refresh();
    EXPECT_TRUE(row.chips()[3]->isSelected());
    // The shape is already the dense one here, so this write carries equal values; the row itself
    // does not filter it out.
    test::clickAt(row.chips()[3], QRectF(row.chips()[3]->rect()).center());
    EXPECT_EQ(writes, 2) << "the selected chip writes its shape again";
    EXPECT_TRUE(row.chips()[3]->isSelected());
}

TEST(AppearancePaneModel, EveryEditIsOneStoredChangeRedrawnOnScreenAndAResetAtDefaultsNothing) {
    GlobalSettingsViewModel settings(test::paneSettingsStore());
    test::SaveCounter saves(settings); // the read, then each edit once stored
    RecordingPreview preview;
    AppearancePaneModel model(settings, preview);
    // Edits are refused until the first read has finished, so an edit cannot be made on top of
    // values that are not loaded yet.
    EXPECT_FALSE(model.takesEdits());
    ASSERT_TRUE(test::spinUntil([&] { return model.takesEdits(); }));
    EXPECT_EQ(saves.announced, 1);

    // Off screen: an edit is stored but not previewed.
    model.edit([](PaneFields& f) { f.ringScale = 1.1; });
    ASSERT_TRUE(test::spinUntil([&] { return saves.announced == 2; }));
    EXPECT_TRUE(preview.calls.isEmpty());

    // The preview starts from the current settings, so the edit made off screen is already in this
    // first appearance.
    model.appeared();
    EXPECT_EQ(preview.calls, QStringList{u"show"_s});
    EXPECT_DOUBLE_EQ(preview.last.ringScale(), 1.1);
    // Gives a wrong late save the chance to arrive; without it the count could be read too early
    // and the check would pass by accident.
    test::drainEvents(5);
    EXPECT_EQ(saves.announced, 2) << "coming on screen reads and writes nothing";

    // An edit that changes nothing: nothing at all.
    model.edit([](PaneFields& f) { f.ringScale = 1.1; });
    test::drainEvents(5);
    // The value was 1.1 already. An equal result is dropped before it reaches the store or the
    // preview, so both counts stay.
    EXPECT_EQ(saves.announced, 2);
    EXPECT_EQ(preview.calls.size(), 1);

    // Shadows, a preset, then the reset restores all twelve fields in one change, and only once.
    model.edit([](PaneFields& f) {
        f.itemShadowOpacity = 0.4;
        f.hoverShadowOpacity = 0.5;
    });
    // Made without waiting for the shadow edit to be stored. The checks below show that it builds
    // on the shown values, so the shadow opacity of 0.4 is kept.
    model.applyShape(PanePreset::round);
    EXPECT_DOUBLE_EQ(settings.ringAppearance().lurelCorner(), 1.0) << "shown at once";
    EXPECT_DOUBLE_EQ(settings.ringAppearance().itemShadowOpacity(), 0.4) << "the preset moves the shape alone";
    // Two edits since the count stood at 2, and each is stored separately: 3 for the shadows, 4
    // for the preset.
    ASSERT_TRUE(test::spinUntil([&] { return saves.announced == 4; }));
    model.reset();
    // The first reset already put the defaults in place, so this one finds nothing to change and
    // the count ends at 5, not 6.
    model.reset();
    ASSERT_TRUE(test::spinUntil([&] { return saves.announced == 5; }));
    test::drainEvents(5);
    EXPECT_EQ(saves.announced, 5);
    // One update each for the shadows, the preset and the first reset. The edit made before
    // appeared() and the two that changed nothing add none.
    EXPECT_EQ(preview.calls.count(u"update"_s), 3);
    EXPECT_EQ(preview.last, GlobalSettingsViewModel::defaultAppearance());

    model.disappeared();
    EXPECT_EQ(preview.calls.last(), u"hide"_s);
    // A second view model reads the store for itself, so what is compared is the stored state and
    // not what the first one holds in memory.
    GlobalSettingsViewModel reader(test::paneSettingsStore());
    test::awaitTask(reader.load());
    EXPECT_EQ(reader.ringAppearance(), GlobalSettingsViewModel::defaultAppearance());
}

TEST(AppearancePreviewPlacement, CentresOnTheFullFrameOfThePointersScreenElseThePrimary) {
    // Here the primary is the second entry, so falling back to the primary and falling back to the
    // first entry give different origins.
    std::vector<ScreenArea> primarySecond = twoScreens();
    primarySecond[0].primary = false;
    primarySecond[1].primary = true;
    struct Case {
        const char* name;
        std::optional<QPoint> pointer;
        std::vector<ScreenArea> screens;
        std::optional<QPoint> origin;
    };
    // The panel is 624 wide and high, so its origin lies 312 left of and above the centre. The
    // second screen's centre is (3200, 720), which gives (2888, 408). The point (1920, 0) belongs
    // to that screen, as the first one ends at x 1919. On the 800 by 600 screen y becomes -12: the
    // origin is not pushed back onto the screen.
    const std::vector<Case> cases{
        {"pointer on the first screen", QPoint(100, 100), twoScreens(), QPoint(960 - 312, 540 - 312)},
        {"pointer on the second screen", QPoint(3000, 1300), twoScreens(), QPoint(1920 + 1280 - 312, 720 - 312)},
        {"the work area is ignored", QPoint(1920, 0), twoScreens(), QPoint(1920 + 1280 - 312, 720 - 312)},
        {"pointer outside every screen: the primary", QPoint(-50, -50), primarySecond, QPoint(1920 + 1280 - 312, 720 - 312)},
        {"no pointer: the primary", std::nullopt, twoScreens(), QPoint(960 - 312, 540 - 312)},
        {"no primary: the first", QPoint(-50, -50), {ScreenArea{QRect(0, 0, 800, 600), {}, 1.0, false}}, QPoint(400 - 312, 300 - 312)},
        {"no screen: stays", QPoint(10, 10), {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppearancePreviewPlacement::centredOrigin(c.pointer, c.screens), c.origin);
    }
}

// The ring (352 wide, drawn in the middle of the panel) clears the pane's controls: centred while
// that covers none of them, else just past them inside the window, else beside the window where the
// screen has room, else centred after all. It never lies across the window's edge.
TEST(AppearancePreviewPlacement, TheRingKeepsClearOfThePanesControls) {
    using AppearancePreviewPlacement::KeepClear;
    const std::vector<ScreenArea> screen{ScreenArea{QRect(0, 0, 1920, 1080), QRect(0, 25, 1920, 1055), 1.0, true}};
    // The ring's place inside the 624 panel: (624 - 352) / 2 = 136 on each side. Subtracting 136
    // from where the ring should start gives the panel's origin.
    const QRect drawn(136, 136, 352, 352);
    const QPoint centred(960 - 312, 540 - 312);
    struct Case {
        const char* name;
        std::optional<KeepClear> keepClear;
        QPoint origin;
    };
    // Centred, the ring spans x 784 to 1136. Past controls ending at 900 it starts at 912, with a
    // gap of 12. In the narrow window it would run from 1153 to 1505, past the window's edge at
    // 1340, so it goes beside it at 1352. For the window ending at 1900 the right side would need
    // 2264 of 1920, so it goes left, at 636. Just x moves; y stays 228.
    const std::vector<Case> cases{
        {"nothing to keep clear of", std::nullopt, centred},
        {"the centred ring covers no control", KeepClear{QRect(100, 300, 500, 400), QRect(40, 200, 1000, 700)}, centred},
        {"just past the controls, inside a wide window", KeepClear{QRect(500, 300, 400, 400), QRect(300, 200, 1400, 700)},
         QPoint(900 + 12 - 136, 228)},
        {"beside a window too narrow for it", KeepClear{QRect(681, 264, 460, 560), QRect(420, 240, 920, 600)},
         QPoint(1340 + 12 - 136, 228)},
        {"on the left where the right has no room", KeepClear{QRect(1100, 300, 700, 500), QRect(1000, 200, 900, 700)},
         QPoint(1000 - 12 - 352 - 136, 228)},
        {"no room anywhere: centred", KeepClear{QRect(300, 100, 1300, 800), QRect(0, 0, 1920, 1080)}, centred},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QPoint> origin = AppearancePreviewPlacement::clearOrigin(QPoint(960, 540), screen, drawn, c.keepClear);
        ASSERT_TRUE(origin.has_value());
        EXPECT_EQ(*origin, c.origin);
        // A centred result is left out because it is also the last resort, and then the ring does
        // cover the controls. A moved ring has to clear them, lie wholly inside or wholly outside
        // the window, and stay on the screen.
        if (c.keepClear && *origin != centred) {
            const QRect ring = drawn.translated(*origin);
            EXPECT_FALSE(ring.intersects(c.keepClear->controls));
            EXPECT_TRUE(c.keepClear->window.contains(ring) || !ring.intersects(c.keepClear->window));
            EXPECT_TRUE(screen.front().frame.contains(ring));
        }
    }
    // Without a screen there is nothing to centre on, so no origin is given and the caller has to
    // handle the empty result.
    EXPECT_EQ(AppearancePreviewPlacement::clearOrigin(QPoint(1, 1), {}, drawn, std::nullopt), std::nullopt) << "no screen";
}

TEST(AppearancePreviewController, ShowsCentredDragsByItsGrabAndStartsAfreshAfterAHide) {
    FakeScreenLayout screens;
    screens.areas = twoScreens();
    // On the second, non-primary screen, so a panel placed by the primary alone would end up
    // elsewhere.
    screens.pointer = QPoint(3000, 1300);
    FakeFloatingWindowSupport windows;
    AppearancePreviewController preview(screens, &windows);

    preview.update(RingAppearance());
    EXPECT_EQ(preview.panel(), nullptr) << "no panel before the first show";

    preview.show(RingAppearance());
    FloatingLurelPanel* panel = preview.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->pos(), QPoint(2888, 408));
    EXPECT_EQ(panel->size(), QSize(624, 624));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    const LurelRingContent& content = panel->ringView().content();
    ASSERT_EQ(content.items.size(), 12u);
    EXPECT_EQ(content.items[0].title, u"スクショ"_s);
    EXPECT_EQ(content.items[11].icon, LurelIcon::sfSymbol(u"magnifyingglass"_s));
    EXPECT_EQ(content.items[7].order, 7);
    EXPECT_EQ(content.currentMode, u"プレビュー"_s);
    EXPECT_EQ(content.longPressDurationMS, 200);
    // Ids are equal between the shown content and a new call of previewItems(), so the sample
    // items are not rebuilt on each call.
    EXPECT_EQ(content.items[0].id(), AppearancePreviewController::previewItems()[0].id()) << "made once";

    // The input shape is the ring as drawn: a larger scale draws, and takes clicks, further out.
    const QRect normal = windows.inputShape.boundingRect();
    ASSERT_FALSE(normal.isEmpty());
    EXPECT_TRUE(normal.width() < 624) << "the empty corners let clicks through";
    preview.update(RingAppearance(PaneFields{.ringScale = 1.2}));
    const QRect larger = windows.inputShape.boundingRect();
    EXPECT_GT(larger.width(), normal.width());
    EXPECT_EQ(larger.center(), normal.center()) << "scaled about the centre";
    EXPECT_EQ(panel->ringView().content().scale, 1.2);
    EXPECT_EQ(panel->pos(), QPoint(2888, 408)) << "an update does not move the panel";

    // Two drags: each keeps the spot the pointer grabbed at its first movement.
    screens.pointer = QPoint(3200, 720);
    preview.dragMoved();
    EXPECT_EQ(preview.grabOffset(), QPoint(312, 312));
    screens.pointer = QPoint(3000, 600);
    preview.dragMoved();
    EXPECT_EQ(panel->pos(), QPoint(2688, 288));
    preview.dragEnded();
    EXPECT_EQ(preview.grabOffset(), std::nullopt);
    // The drag before this one has ended, so the grab is measured anew from the moved panel:
    // (2700, 300) - (2688, 288) = (12, 12). A grab kept from the first drag would make the panel
    // jump.
    screens.pointer = QPoint(2700, 300);
    preview.dragMoved();
    EXPECT_EQ(preview.grabOffset(), QPoint(12, 12));
    screens.pointer = QPoint(100, 100); // onto the other screen
    preview.dragMoved();
    // The position is not held to the screen where the drag began: (100, 100) minus (12, 12) lies
    // on the first one.
    EXPECT_EQ(panel->pos(), QPoint(88, 88));
    preview.dragEnded();

    // A click on a sample item runs nothing (and does not crash); the panel stays.
    test::clickAt(&panel->ringView(), panel->ringView().fromRing(QPointF(0, -150)));

    // hide() clears panel() at once, but the widget itself is gone only after the event loop has
    // run. The QPointer turns null when that happens, and the raw pointer panel must not be used
    // from then on.
    QPointer<FloatingLurelPanel> old(panel);
    preview.hide();
    EXPECT_EQ(preview.panel(), nullptr);
    test::drainEvents();
    EXPECT_TRUE(old.isNull()) << "the hidden panel is let go";
    // An update does not bring a hidden preview back; that takes show().
    preview.update(RingAppearance());
    EXPECT_EQ(preview.panel(), nullptr);
    preview.show(RingAppearance());
    ASSERT_NE(preview.panel(), nullptr);
    // The pointer is still at (100, 100), on the first screen. The place the panel was dragged to
    // is forgotten with the hide.
    EXPECT_EQ(preview.panel()->pos(), QPoint(960 - 312, 540 - 312)) << "centred again on the pointer's screen";
}

TEST(AppearancePane, ShowsAStoredOutOfRangeWidthUntilMovedAndDimsTheBubbleSectionForTitles) {
    // Stored before the view model below is made, so its first read finds the width of 1000 and
    // the titles switched on.
    test::awaitTask(test::paneSettingsStore()->update([](GlobalSettings& s) {
        s.ringAppearance = RingAppearance(PaneFields{.tooltipMaxWidth = 1000, .labelDisplay = PaneDisplay::iconAndText});
    }));
    GlobalSettingsViewModel settings(test::paneSettingsStore());
    test::SaveCounter saves(settings);
    FakeScreenLayout screens;
    FakeFloatingWindowSupport windows;
    AppearancePane pane(settings, {screens, &windows});
    pane.resize(560, 1100);
    pane.show();
    // The pane is shown before the settings are read, so the test waits for a text that can only
    // come from the stored value.
    ASSERT_TRUE(test::spinUntil([&] { return pane.tooltipStepper()->valueText() == u"1000pt"_s; }));
    // Time for a control to write back a value it has forced into its own range; the count of 1
    // below shows that none did.
    test::drainEvents(5);
    EXPECT_EQ(pane.scrollArea()->objectName(), u"settings.appearance"_s);
    ASSERT_NE(pane.preview().panel(), nullptr);
    EXPECT_TRUE(pane.preview().panel()->isVisible());
    EXPECT_EQ(saves.announced, 1) << "read once, nothing written";
    EXPECT_EQ(settings.ringAppearance().tooltipMaxWidth(), 1000);
    // Icons with text put the title on the Lurel itself, so the bubble's section is dimmed and its
    // note says why.
    EXPECT_DOUBLE_EQ(pane.tooltipSectionOpacity(), 0.45);
    EXPECT_EQ(pane.tooltipNote()->text(), u"Lurel にタイトルを出しているので、この吹き出しは出ません。"_s);
    EXPECT_EQ(pane.labelDisplayNote()->text(),
              u"アイコンの下にタイトルが入ります。入りきらない分は末尾を省きます。タイトルの分、Lurel は一回り大きくなります。"_s);
    EXPECT_TRUE(pane.banner()->isHidden());
    EXPECT_EQ(pane.ringScaleSlider()->valueText(), u"1.00×"_s);
    EXPECT_EQ(pane.cornerSlider()->valueText(), u"46%"_s);
    EXPECT_EQ(pane.hoverSlider()->valueText(), u"42%"_s);
    QImage shot(pane.size(), QImage::Format_ARGB32);
    pane.render(&shot);
    // The picture is left among the test artifacts; no check depends on it.
    shot.save(test::artifactsDir() + u"/appearance-offscreen.png"_s);

    // The arrow above the range does nothing; the one below brings it to the top of the range.
    test::clickAt(pane.tooltipStepper()->increaseButton(), {9, 5});
    EXPECT_EQ(settings.ringAppearance().tooltipMaxWidth(), 1000);
    // A plain step down would give 990. The result is held to the range, so one click goes
    // straight to 320.
    test::clickAt(pane.tooltipStepper()->decreaseButton(), {9, 5});
    EXPECT_EQ(settings.ringAppearance().tooltipMaxWidth(), 320);
    EXPECT_EQ(pane.tooltipStepper()->valueText(), u"320pt"_s);

    // A chip: the bubble section comes back to full strength.
    test::clickAt(pane.labelDisplayRow()->chips()[0], {20, 10});
    EXPECT_EQ(settings.ringAppearance().labelDisplay(), PaneDisplay::iconOnly);
    EXPECT_DOUBLE_EQ(pane.tooltipSectionOpacity(), 1.0);
    EXPECT_EQ(pane.labelDisplayRow()->chips()[0]->objectName(), u"settings.appearance.labelDisplay.iconOnly"_s);

    // A slider moved by the keyboard: the read-out, the preview and the store follow.
    const int before = saves.announced;
    pane.ringScaleSlider()->slider()->setFocus();
    // Far more page steps than the way from 1.00 to 1.20 needs, so this also shows that the scale
    // stops at the end of its range.
    for (int i = 0; i < 100; ++i) {
        pane.ringScaleSlider()->slider()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    }
    EXPECT_DOUBLE_EQ(settings.ringAppearance().ringScale(), 1.2);
    EXPECT_EQ(pane.ringScaleSlider()->valueText(), u"1.20×"_s);
    EXPECT_DOUBLE_EQ(pane.preview().panel()->ringView().content().scale, 1.2);
    ASSERT_TRUE(test::spinUntil([&] { return saves.announced > before; }));
    // Edits are stored one after another, so the store is read again on each turn until it has
    // caught up with what is shown.
    ASSERT_TRUE(test::spinUntil([&] {
        return test::awaitTask(test::paneSettingsStore()->current()).ringAppearance == settings.ringAppearance();
    })) << "every edit is stored";
    EXPECT_EQ(settings.ringAppearance().tooltipMaxWidth(), 320);

    // Leaving the pane takes the preview away.
    pane.hide();
    EXPECT_EQ(pane.preview().panel(), nullptr);
}

TEST(AppearancePane, AStoreThatRefusesWritesShowsTheBannerAndThePreviewFollowsWhatIsStored) {
    GlobalSettingsViewModel settings(test::paneSettingsStore(true));
    FakeScreenLayout screens;
    QWidget window; // the Settings window around the pane
    // The window is the pane's parent and is declared first. The pane is therefore destroyed first
    // and leaves its parent's list of children; the other way round, the window would delete an
    // object that lives on the stack.
    AppearancePane pane(settings, {screens, nullptr}, &window);
    pane.resize(560, 1100);
    window.resize(560, 1100);
    window.show();
    // The chips are disabled until the first read is done, and a click before that would be lost.
    ASSERT_TRUE(test::spinUntil([&] { return pane.shapeRow()->isEnabled(); }));
    std::vector<double> drawn;
    // Qt calls slots in the order they were connected, so this one runs after those the pane
    // connected while it was built and reads what is already drawn. It uses the panel unchecked,
    // so the preview must be visible whenever the appearance changes.
    QObject::connect(&settings, &GlobalSettingsViewModel::ringAppearanceChanged,
                     [&] { drawn.push_back(pane.preview().panel()->ringView().content().ringAppearance.lurelCorner()); });
    test::clickAt(pane.shapeRow()->chips()[1], {10, 8});
    ASSERT_TRUE(test::spinUntil([&] { return !pane.banner()->isHidden(); }));
    // Two signals for one click: the round corner of 1.0 as soon as it is chosen, then 0.46 again
    // once the store has refused it.
    EXPECT_EQ(drawn, (std::vector<double>{1.0, 0.46})) << "drawn at once, then as stored";
    EXPECT_TRUE(pane.banner()->message().startsWith(u"設定を保存できませんでした："_s));
    EXPECT_DOUBLE_EQ(settings.ringAppearance().lurelCorner(), 0.46) << "not stored: undone";
    EXPECT_DOUBLE_EQ(pane.preview().panel()->ringView().content().ringAppearance.lurelCorner(), 0.46);
    EXPECT_EQ(pane.cornerSlider()->valueText(), u"46%"_s);
    QImage shot(pane.size(), QImage::Format_ARGB32);
    pane.render(&shot);
    shot.save(test::artifactsDir() + u"/appearance-write-error.png"_s);

    // Closing the window takes the preview away as leaving the pane does; reopening brings it back,
    // with the stored look, under the banner.
    window.close();
    // The pane itself was not hidden by a call of its own; it goes out of sight with its window,
    // and that has to be enough.
    EXPECT_EQ(pane.preview().panel(), nullptr);
    window.show();
    // Checked without running the event loop, so the preview must be back by the time show()
    // returns.
    ASSERT_NE(pane.preview().panel(), nullptr);
    EXPECT_DOUBLE_EQ(pane.preview().panel()->ringView().content().ringAppearance.lurelCorner(), 0.46);
    // Neither closing nor reopening clears the error, as no later write has succeeded.
    EXPECT_FALSE(pane.banner()->isHidden());
}
