#pragma once

#include <QAbstractButton>

namespace tessarune {

// The capsule add button of the Settings window: a plus sign and a title in brass on a faint brass
// capsule, greyed out while disabled. It has no hover look of its own.
class AddPill final : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QColor content;
        QColor fill;
    };
    static constexpr double paddingX = 9;
    static constexpr double paddingY = 4;
    static constexpr double spacing = 5;
    static Look look(bool enabled);

    explicit AddPill(const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tessarune
