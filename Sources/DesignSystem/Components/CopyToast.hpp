#pragma once

#include "DesignSystem/Components/CopyNotice.hpp"

#include <QWidget>

#include <optional>

namespace tessarune {

class MotionAnimation;

// The capsule that says something was copied: an icon, "コピーしました" and the copied name (cut at
// 180). It floats over its parent at the bottom centre, 20 above the edge, enters and leaves by
// sliding from the bottom edge while fading (a fade alone with reduced motion), and never clears its
// notice itself. It takes no input.
class CopyToast final : public QWidget {
    Q_OBJECT
public:
    static constexpr double nameMaxWidth = 180;
    static constexpr double bottomGap = 20;
    static constexpr double paddingX = 13;
    static constexpr double paddingY = 8;
    static constexpr double spacing = 7;

    explicit CopyToast(QWidget* parent);

    // Shows the notice, or takes the toast away when there is none.
    void setNotice(const std::optional<CopyNotice>& notice, bool reduceMotion);
    const std::optional<CopyNotice>& notice() const { return m_notice; }
    // The name as drawn: one line, cut at its end beyond nameMaxWidth.
    QString shownName() const;
    // 0 hidden, 1 fully in: where the entrance is.
    double presence() const { return m_presence; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void animateTo(double target, bool reduceMotion);

    std::optional<CopyNotice> m_notice;
    double m_presence = 0;
    bool m_fadeOnly = false;
    MotionAnimation* m_animation = nullptr;
};

} // namespace tessarune
