#pragma once

#include "Features/Settings/Panes/AppearancePreviewPlacement.hpp"
#include "Features/Settings/Panes/AppearancePreviewing.hpp"

#include "Data/Models/MenuItem.hpp"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessarune {

class DesktopMotionSettings;
class FloatingLurelPanel;
class FloatingWindowSupport;
class ScreenLayout;

// The live preview of the appearance pane: a ring panel and ring view of its own (never the runtime's
// panel controller) over twelve sample items, in front of everything without ever taking focus, its
// input cut to the ring as drawn so that clicks beside it reach the window below. It comes up
// centred on the pointer's screen, unless the ring would cover the pane's controls there. Dragging the ring's
// centre moves the panel with the pointer; choosing a sample item runs nothing. Keeps nothing between
// showings. Main thread.
class AppearancePreviewController : public QObject, public AppearancePreviewing {
    Q_OBJECT
public:
    static constexpr int longPressDurationMS = 200;

    // `windows` cuts the input shape (none: clicks anywhere on the panel are its own).
    AppearancePreviewController(ScreenLayout& screens, FloatingWindowSupport* windows,
                                const DesktopMotionSettings* motion = nullptr, QObject* parent = nullptr);
    ~AppearancePreviewController() override;

    // The twelve sample items, one per slot; made once per process.
    static const std::vector<MenuItem>& previewItems();
    static QString modeName();

    // What a showing keeps the ring clear of, asked at each show (none: centred, as always).
    void setKeepClear(std::function<std::optional<AppearancePreviewPlacement::KeepClear>()> keepClear) {
        m_keepClear = std::move(keepClear);
    }

    void show(const RingAppearance& appearance) override;
    void update(const RingAppearance& appearance) override;
    void hide() override;
    // The shown preview placed again as a show places it (the window it keeps clear of changed
    // size), unless the user has dragged it since it came up.
    void placeAgain();

    // The shown panel, if any.
    FloatingLurelPanel* panel() const;
    const std::optional<QPoint>& grabOffset() const { return m_grabOffset; }

    // The ring centre's drag: every movement, then its end.
    void dragMoved();
    void dragEnded();

private:
    void setRing(const RingAppearance& appearance);
    void place();

    ScreenLayout& m_screens;
    FloatingWindowSupport* m_windows;
    const DesktopMotionSettings* m_motion;
    QPointer<FloatingLurelPanel> m_panel;
    std::optional<QPoint> m_grabOffset; // pointer minus panel origin, from a drag's first movement
    bool m_dragged = false; // since it came up
    std::function<std::optional<AppearancePreviewPlacement::KeepClear>()> m_keepClear;
};

} // namespace tessarune
