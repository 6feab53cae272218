#pragma once

#include "DesignSystem/PaintedElements.hpp"

#include <QListView>
#include <QVariantAnimation>

#include <vector>

namespace tessarune {

class AppIconLoader;
class AppRowListModel;

// The painted list of an application chooser: section headers and application rows (icon, name on
// one line, and the row's end), drawn from the model, only the rows on screen. With `Trailing::toggle`
// a row ends in a switch showing its check state, and a click on the switch asks for the opposite;
// with `Trailing::mark` a marked row ends in "追加済み" and a click anywhere on a row picks it. A row
// under the pointer is highlighted when a click picks it.
// The keyboard, by the press rule of ListKeys: the list is one Tab stop, and entering it by Tab lands
// on its first row. Up/Down, Page Up/Page Down (and Home/End in the list) move the keyboard's row,
// which is drawn with the focus ring; a fresh Return (and Space in the list) does what a click on the
// row or its switch does, once however long it is held. The attached search field passes those keys
// on to the list. The keyboard's row follows its application across model
// changes and is dropped once the application is no longer listed. Readers find a list of items
// named for their applications, checked while a switch is on, pressed as a click does.
class AppRowListView : public QListView, public PaintedElements {
    Q_OBJECT
public:
    enum class Trailing { toggle, mark };
    // Where the rows lie in the viewport: `side` from each edge within `maxWidth` (0: the full width)
    // at the leading edge, `top` above the first and `bottom` below the last.
    struct Insets {
        int side = 0;
        int maxWidth = 0;
        int top = 0;
        int bottom = 0;
    };

    AppRowListView(AppRowListModel* model, AppIconLoader& icons, Trailing trailing, Insets insets,
                   QWidget* parent = nullptr);

    AppRowListModel* rowModel() const { return m_model; }
    Trailing trailing() const { return m_trailing; }
    const Insets& insets() const { return m_insets; }
    AppIconLoader& icons() const { return m_icons; }
    // Up/Down and Return typed into `field` act on the list.
    void attachSearchField(QWidget* field);

    // The keyboard's row: its application's key (empty: none) and its model row (-1: none).
    const QString& currentKey() const { return m_currentKey; }
    int currentRow() const;
    void setCurrentRow(int row);
    int hoveredRow() const { return m_hovered; }
    // The row's drawn frame and its switch, in the viewport's coordinates; empty when not listed.
    QRect rowRect(int row) const;
    QRect rowRect(const QString& key) const;
    QRect switchRect(int row) const;
    // How far the row's switch is towards on (it slides after an asked change).
    double switchPosition(int row) const;
    bool isSwitchHovered(int row) const;

    int paintedElementCount() const override;
    PaintedElement paintedElement(int index) const override;
    void pressPaintedElement(int index) override;
    QAccessible::Role paintedElementsRole() const override { return QAccessible::List; }
    bool paintedElementsAreRows() const override { return true; }

signals:
    // Trailing::mark: a row was clicked, or Return (Space in the list) pressed on the keyboard's row.
    void picked(const QString& key);
    // Trailing::toggle: a switch was clicked, or Return (Space in the list) pressed on the keyboard's
    // row; `on` is the opposite of what the switch shows. Nothing while the list is disabled.
    void toggleRequested(const QString& key, bool on);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    // Handles a key typed in the list (`inList`) or the search field; false when it is not the list's.
    bool handleKey(QKeyEvent* event, bool inList);
    void activate(int row);
    void requestToggle(int row);
    void setHovered(int row);
    void updateRow(int row);
    int appRowAt(const QPoint& at) const;
    // Every listed application's row, in order.
    std::vector<int> appRows() const;
    void entriesApplied();
    void announceCurrent(int previous);

    AppRowListModel* m_model;
    AppIconLoader& m_icons;
    Trailing m_trailing;
    Insets m_insets;
    QWidget* m_field = nullptr;
    QString m_currentKey;
    // Where among the application rows the keyboard's row was when it went while the list had the keys.
    int m_lostPosition = -1;
    bool m_entering = false; // the focus is coming in: the row is told after the list
    int m_hovered = -1;
    QPoint m_pointer{-1, -1};
    int m_pressRow = -1;
    bool m_pressOnSwitch = false;
    // The switch that slides after its asked change arrives.
    QString m_slideKey;
    bool m_slideTo = false;
    double m_slidePosition = 0;
    QVariantAnimation m_slide;
};

} // namespace tessarune
