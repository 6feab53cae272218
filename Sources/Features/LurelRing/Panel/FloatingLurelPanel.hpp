#pragma once

#include <QRegion>
#include <QUuid>
#include <QWidget>

namespace tessarune {

class FloatingWindowSupport;
class LurelRingView;
class MenuListRuntimeView;

// The one window the ring and the list menu appear in: a 624 x 624 frameless tool window that the
// window manager never sees (so it neither takes focus nor gets decorated), above everything else.
// It holds one ring view and one list view and shows one of them. Where a compositing manager runs
// it is translucent; elsewhere what it draws sits on a plain backdrop and the window is cut to that
// shape. Clicks outside the drawn shape reach the windows below. Created, laid out and painted once
// (`prewarmWindow` and the others), then moved and shown for every open.
class FloatingLurelPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelSize = 624;
    enum class Content { ring, list };

    // `window` may be null (previews): then no input shape and a plain backdrop.
    explicit FloatingLurelPanel(FloatingWindowSupport* window = nullptr, QWidget* parent = nullptr);
    ~FloatingLurelPanel() override;

    LurelRingView& ringView() const { return *m_ring; }
    MenuListRuntimeView& listView() const { return *m_list; }

    Content content() const { return m_content; }
    void setContent(Content content);

    // What the shown view draws, in panel coordinates: the ring's disc (room for lifted tiles and
    // their tooltips) and plate, or the list's card and its shadow. As of the last setContent.
    const QRegion& drawnRegion() const { return m_drawn; }
    // The part of the panel the shown content may paint while it stays open (the ring's plate, tiles
    // and any tile's tooltip; the list's card): what placement keeps on screen.
    QRectF reachRect() const;
    // Cuts the window (without a compositor) and its input to the drawn region.
    void updateShape();
    bool hasBackdrop() const;

    // The warm-up, in three parts that the caller may run on separate turns of the loop, so that
    // the first open creates nothing and finds fonts, glyphs and icon pixmaps ready.
    // The ring view and the panel's own backdrop, painted off screen.
    void prewarmRing();
    // The list view, painted off screen.
    void prewarmList();
    // The native window, mapped once far outside every screen until its first frame is drawn, so
    // that the server's and Qt's buffers for it exist before the first open. After the samples:
    // their painting must not pass for that frame.
    void prewarmWindow();
    // What screen readers hear of the open menu: the panel window is named after it and described
    // by its number of items; readers listening are told at once. The panel never takes the focus.
    void announceMenu(const QString& name, int itemCount);
    // The panel is shown: readers move their focus to the menu and say its name at once.
    void announceOpened();
    // Readers hear the item the selection key chose, on the view shown.
    void announceChosen(const QUuid& itemID);

    // The panel is about to be shown for real: an off-screen warm-up showing ends here.
    void endPrewarm() { m_prewarming = false; }
    bool isPrewarming() const { return m_prewarming; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QRegion computeDrawnRegion() const;

    FloatingWindowSupport* m_window;
    LurelRingView* m_ring;
    MenuListRuntimeView* m_list;
    Content m_content = Content::ring;
    QRegion m_shape; // the input shape last set
    QRegion m_drawn;
    bool m_prewarming = false;
};

} // namespace tessarune
