#pragma once

#include "Data/Models/RingAppearance.hpp"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tessarune {

class AppearancePreviewing;
class GlobalSettingsViewModel;

// What the appearance pane decides, without widgets: the value texts of its controls, the stepper's
// rule, and the path of every change. An edit is one change of the stored appearance, made through
// the view model, which shows it at once and stores it; the pane takes edits once the view model has
// read the settings. While the pane is on screen each change of the shown appearance (an edit, its
// undoing after a failed write) redraws the preview at once. Main thread.
class AppearancePaneModel : public QObject {
    Q_OBJECT
public:
    AppearancePaneModel(GlobalSettingsViewModel& settings, AppearancePreviewing& preview, QObject* parent = nullptr);
    ~AppearancePaneModel() override;

    // "1.00×": two decimals and the multiplication sign.
    static QString multiplierFormat(double value);
    // "46%": the value in hundredths, rounded half away from zero.
    static QString percentFormat(double value);
    // The hover lift as a share of its range, 1.0 to 1.12, in percent: "0%" to "100%".
    static QString hoverPercentFormat(double value);
    // The smallest change of the value that each format shows: what one arrow key moves a slider by.
    static constexpr double multiplierStep = 0.01;
    static constexpr double percentStep = 0.01;
    static constexpr double hoverPercentStep = (1.12 - 1.0) / 100;
    static QString labelDisplayNote(RingAppearance::LabelDisplay display);
    static QString tooltipNote(RingAppearance::LabelDisplay display);
    // The bubble-width section is dimmed while the tiles show their titles (it stays usable).
    static double tooltipSectionOpacity(RingAppearance::LabelDisplay display);
    // The value after a click on the stepper's arrow (`up` or down) moving by `step` within
    // [low, high]; absent when the arrow cannot move it. A value outside the range is never moved
    // further out: up does nothing above the range, down brings it to the top of the range.
    static std::optional<int64_t> stepped(int64_t value, int64_t low, int64_t high, int64_t step, bool up);

    const RingAppearance& appearance() const;
    bool isOnScreen() const { return m_onScreen; }

    // The controls are usable: the stored settings have been read.
    bool takesEdits() const;

    // One change of the stored appearance: `change` applied to its fields (a copy of `change` is kept
    // until the store has run it). Nothing when it changes nothing in the shown appearance.
    void edit(std::function<void(RingAppearance::Fields&)> change);
    void applyShape(RingAppearance::ShapePreset preset);
    // Every field to its default, the three shadow opacities included; nothing when already so.
    void reset();

    // The pane came on screen: the preview comes up.
    void appeared();
    // The pane left the screen (another pane, or the window hid or closed): the preview goes.
    void disappeared();

signals:
    // The appearance, the write error or whether edits are taken changed: the controls redraw from
    // the view model.
    void changed();

private:
    void appearanceChanged();

    GlobalSettingsViewModel& m_settings;
    AppearancePreviewing& m_preview;
    bool m_onScreen = false;
};

} // namespace tessarune
