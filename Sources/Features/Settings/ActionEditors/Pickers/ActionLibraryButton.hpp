#pragma once

#include "DesignSystem/Components/HoverButton.hpp"


namespace tessarune {

// The small link-like button that asks its host to show the saved-action picker: a tray symbol and
// "ライブラリから選ぶ", underlined and darker while the pointer is over it. A click emits clicked();
// the host shows the picker and gives the button its identifier.
class ActionLibraryButton : public HoverButton {
    Q_OBJECT
public:
    explicit ActionLibraryButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tessarune
