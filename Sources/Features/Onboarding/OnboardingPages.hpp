#pragma once

#include "DesignSystem/Shadows.hpp"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace tessarune {

class HotkeyPracticeGate;
class LiveHotkeyPractice;
class PermissionChecklist;
struct PermissionSpec;

// The round hero of a page: a circle of layers with a light symbol and a soft shadow below.
class OnboardingHero : public QWidget {
    Q_OBJECT
public:
    struct Look {
        double diameter = 96;
        bool material = true;
        QColor fill;
        QString symbol;
        double symbolSize = 40;
        double shadowRadius = 20;
        double shadowOffset = 12;
    };

    explicit OnboardingHero(Look look, QWidget* parent = nullptr);
    const Look& look() const { return m_look; }
    // The circle within a frame of this widget's size.
    QRectF circleIn(const QRectF& frame) const;
    std::vector<ShadowSpec> shadow() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};

// The four pages of the first-run window. Each is plain content; the window's view owns the buttons.
namespace OnboardingPages {

enum class Kind { welcome, permission, practice, ready };

// Page index -> page; every index above 2 shows the ready page.
Kind kindFor(int pageIndex);
OnboardingHero::Look heroLook(Kind kind);

QWidget* welcome(bool reduceTransparency, QWidget* parent);
QWidget* permission(std::vector<PermissionSpec> specs, std::function<void()> onRelaunch, QWidget* parent);
QWidget* practice(std::function<void()> onSuccess, bool reduceMotion, HotkeyPracticeGate* gate, QWidget* parent);
QWidget* ready(bool reduceTransparency, QWidget* parent);

// The practised combination: Command-Shift-Space.
inline constexpr std::uint64_t practiceModifiers = 0x120000;
inline constexpr std::uint16_t practiceKeyCode = 49;

} // namespace OnboardingPages

} // namespace tessarune
