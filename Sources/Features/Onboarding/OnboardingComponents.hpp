#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace tessarune {

// A tile of a symbol and a caption on the translucent (or, with reduced transparency, opaque)
// backing with a faint border: a fixed 88 x 70 chip with the symbol above the caption, or a badge
// with the symbol beside it that grows with its caption. The caption is shown as given.
class OnboardingTile : public QWidget {
    Q_OBJECT
public:
    enum class Kind { featureChip, triggerBadge };

    OnboardingTile(Kind kind, QString symbol, QString caption, bool reduceTransparency, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    const QString& symbol() const { return m_symbol; }
    const QString& caption() const { return m_caption; }
    QColor backingColor() const;

    static constexpr QSize chipSize{88, 70};
    // A badge: its symbol and caption, 8 points apart, padded 16 left and right and 9 top and bottom.
    static QSize badgeSize(double symbolSide, double captionWidth, double contentHeight);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    QString m_symbol;
    QString m_caption;
    bool m_reduceTransparency;
};

} // namespace tessarune
