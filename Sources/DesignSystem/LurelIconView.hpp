#pragma once

#include "DesignSystem/LurelIconRenderer.hpp"

#include <QWidget>

#include <optional>

namespace tessarune {

// Draws one item icon of any kind (see LurelIconRenderer for the fallbacks). Symbols take the
// widget's font for their size and its foreground colour; SVG files are painted in the foreground
// colour too; application icons, images and emoji keep their own colours. With a point size the
// image kinds fit into a square of that side and an emoji is set at that size; without one they
// fill the widget keeping their proportions and an emoji takes the widget's font size.
class LurelIconView : public QWidget {
    Q_OBJECT
public:
    explicit LurelIconView(LurelIcon icon, std::optional<double> pointSize = std::nullopt,
                           LurelIconRenderer::FileResolver files = {}, QWidget* parent = nullptr);

    const LurelIcon& icon() const { return m_icon; }
    void setIcon(const LurelIcon& icon);
    std::optional<double> pointSize() const { return m_pointSize; }
    // Where application icons are looked up; without one they draw their fallback.
    void setAppIndex(DesktopAppIndex* apps);

    IconStyle style() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    LurelIcon m_icon;
    std::optional<double> m_pointSize;
    LurelIconRenderer m_renderer;
};

} // namespace tessarune
