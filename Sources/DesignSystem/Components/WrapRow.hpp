#pragma once

#include <QLayout>
#include <QList>

namespace tessarune {

// A row of controls that moves a control onto a further line when the row is too narrow for it,
// instead of squeezing or cutting it. Each control keeps the width it asks for, and gets no more than
// the row's width; the controls of a line are centred on it and sit at the leading or trailing edge.
class WrapRow final : public QLayout {
public:
    enum class Edge { leading, trailing };

    WrapRow(int spacing, int lineSpacing, Edge edge = Edge::leading, QWidget* parent = nullptr);
    ~WrapRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

    // How many lines the row takes at `width`.
    int lineCount(int width) const;

private:
    // Places the visible items in `rect` (only measures when `apply` is false); answers the height.
    int arrange(const QRect& rect, bool apply, int* lines = nullptr) const;

    QList<QLayoutItem*> m_items;
    int m_lineSpacing;
    Edge m_edge;
};

} // namespace tessarune
