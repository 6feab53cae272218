#pragma once

#include <QWidget>

#include <vector>

class QAbstractButton;
class QScrollArea;
class QTimer;

namespace tessarune {

class AppearanceNote;
class AppearancePaneModel;
class AppearancePreviewController;
class AppearanceSlider;
class AppearanceStepper;
class AppearanceToggle;
class BackgroundPickerRow;
class DesktopMotionSettings;
class FieldGroup;
class FloatingWindowSupport;
class GlobalSettingsViewModel;
class LabelDisplayPickerRow;
class ScreenLayout;
class SettingsWriteErrorBanner;
class ShapePresetRow;

// The editor of the ring's look: label display, sizes, shape with its presets, background, hover
// and opening motion, and the width of the title bubble. Every change is drawn at once on a live
// ring floating in the middle of the screen while the pane is shown, and saved right away; one
// button restores every value to its default. The controls take edits once the settings are read.
class AppearancePane : public QWidget {
    Q_OBJECT
public:
    // What the live preview needs of the desktop.
    struct PreviewServices {
        ScreenLayout& screens;
        FloatingWindowSupport* windows = nullptr;
        const DesktopMotionSettings* motion = nullptr;
    };

    AppearancePane(GlobalSettingsViewModel& settings, PreviewServices preview, QWidget* parent = nullptr);
    ~AppearancePane() override;

    AppearancePaneModel& model() const { return *m_model; }
    AppearancePreviewController& preview() const { return *m_preview; }
    QAbstractButton* resetButton() const { return m_reset; }
    SettingsWriteErrorBanner* banner() const { return m_banner; }
    LabelDisplayPickerRow* labelDisplayRow() const { return m_labelDisplay; }
    AppearanceNote* labelDisplayNote() const { return m_labelDisplayNote; }
    AppearanceSlider* ringScaleSlider() const { return m_ringScale; }
    ShapePresetRow* shapeRow() const { return m_shape; }
    AppearanceSlider* cornerSlider() const { return m_corner; }
    AppearanceSlider* hoverSlider() const { return m_hover; }
    AppearanceStepper* tooltipStepper() const { return m_tooltipWidth; }
    AppearanceNote* tooltipNote() const { return m_tooltipNote; }
    double tooltipSectionOpacity() const;
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    GlobalSettingsViewModel& m_settings;
    AppearancePreviewController* m_preview;
    AppearancePaneModel* m_model;
    QScrollArea* m_scroll;
    QAbstractButton* m_reset;
    SettingsWriteErrorBanner* m_banner;
    LabelDisplayPickerRow* m_labelDisplay;
    AppearanceNote* m_labelDisplayNote;
    AppearanceSlider* m_ringScale;
    AppearanceSlider* m_lurelSize;
    AppearanceSlider* m_lurelSpacing;
    ShapePresetRow* m_shape;
    AppearanceSlider* m_corner;
    BackgroundPickerRow* m_background;
    AppearanceSlider* m_hover;
    AppearanceToggle* m_animations;
    AppearanceStepper* m_tooltipWidth;
    AppearanceNote* m_tooltipNote;
    FieldGroup* m_tooltipSection;
    std::vector<QWidget*> m_controls; // usable once the settings are read
    QTimer* m_placePreview; // once the window's new size is laid out
};

} // namespace tessarune
