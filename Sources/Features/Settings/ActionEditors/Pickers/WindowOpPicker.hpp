#pragma once

#include "Data/Models/WindowOp.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <vector>

namespace tessarune {

// One tile of the window grid: the operation's glyph over its short name; the full name is its
// tooltip, which tells apart the tiles that share a short name. Read as a radio button named by the
// full name, checked when chosen.
class WindowOpTile : public QAbstractButton {
    Q_OBJECT
public:
    explicit WindowOpTile(WindowOp op, QWidget* parent = nullptr);

    WindowOp op() const { return m_op; }
    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }
    // The caption's point size in a tile of `width`: shrunk down to 0.8 of 8.5 before it is cut.
    static double captionSize(const QString& caption, double width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {} // the picker decides, without a flip first

private:
    WindowOp m_op;
};

// Chooses a window operation from a grid of tiles in four sections (halves, corners, thirds, the
// rest), four columns wide. A click on a tile, or Space or Return on it, writes its operation. The
// grid is one Tab stop; the arrows move between its tiles as they are drawn (OptionGroupKeys).
class WindowOpPicker : public QWidget {
    Q_OBJECT
public:
    struct Section {
        const char* title;
        std::vector<WindowOp> ops;
    };
    // The sections in order; every operation stands in exactly one.
    static const std::vector<Section>& sections();
    static constexpr int columns = 4;

    explicit WindowOpPicker(WindowOp selected = WindowOp::leftHalf, QWidget* parent = nullptr);

    WindowOp selected() const { return m_selected; }
    void setSelected(WindowOp op);
    WindowOpTile* tile(WindowOp op) const;

signals:
    void opPicked(WindowOp op);

private:
    WindowOp m_selected;
    std::vector<WindowOpTile*> m_tiles;
};

} // namespace tessarune
