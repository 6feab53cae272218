#pragma once

#include <QLabel>

namespace tessarune {

// A one-line label that shortens its text with an ellipsis to the width it is given, so a long
// name or identifier never widens its column; the whole text stays its tooltip and accessible name.
class ShorteningLabel final : public QLabel {
public:
    explicit ShorteningLabel(QWidget* parent);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_full; }
    // As wide as the whole text; it may be given less.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void shorten();
    QString m_full;
};

} // namespace tessarune
