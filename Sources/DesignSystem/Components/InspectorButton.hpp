#pragma once

#include <QAbstractButton>

namespace tessarune {

// The small bordered text button of the Settings forms ("選択…", "アイコンを変更…"): the title at
// 11 medium on the control fill with a faint border. It has no hover look of its own.
class InspectorButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double paddingX = 9;
    static constexpr double paddingY = 5;
    static constexpr double radius = 8;

    explicit InspectorButton(const QString& title, QWidget* parent = nullptr);
    static QFont titleFont();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tessarune
