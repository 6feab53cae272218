#pragma once

#include <QAbstractButton>
#include <QWidget>

class QLabel;

namespace tessarune {

// The parts of the item list around its rows.

// A plain button whose look is its children: the whole rectangle is the hit area.
class ListPlainButton : public QAbstractButton {
public:
    explicit ListPlainButton(QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override {}
};

// The large prompt of a menu without items.
class EmptyItemsPrompt final : public ListPlainButton {
public:
    explicit EmptyItemsPrompt(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Renumbers the ring's items into consecutive slots.
class CompactRowButton final : public ListPlainButton {
public:
    explicit CompactRowButton(QWidget* parent);
};

// The controller's last write error.
class WriteErrorBanner final : public QWidget {
public:
    explicit WriteErrorBanner(QWidget* parent);
    QLabel* text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_text;
};

// The dashed border over the whole section while a drag is over it; input passes through.
class SectionDropBorder final : public QWidget {
public:
    explicit SectionDropBorder(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The insertion marker above a list row: a brass capsule in the middle of the gap.
class InsertionMarker final : public QWidget {
public:
    static constexpr double height = 2;
    static constexpr double inset = 6;
    static constexpr double lift = 3.5;

    explicit InsertionMarker(QWidget* parent);
    // `row`: the row's frame in the parent's coordinates.
    void showAbove(const QRect& row);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_offset = 0;
};

} // namespace tessarune
