#pragma once

#include "DesignSystem/Components/SwitchToggle.hpp"
#include "Features/Settings/Choosers/AppChooserModel.hpp"

#include <QAbstractButton>
#include <QVariantAnimation>
#include <QWidget>

class QLayout;

#include <functional>
#include <optional>
#include <vector>

namespace tessarune {

class AppIconLoader;
class SearchField;

// The controls the application choosers are made of: the search field, the reload button, section
// headers, application rows and the switch at a row's end. They hold only hover and animation state;
// every change goes back to the caller.
namespace AppChooserControls {
SearchField* makeSearchField(const QString& placeholder, QWidget* parent);
}

// Turns its arrow once, clockwise, on every click, then asks for a reload.
class AppChooserReloadButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit AppChooserReloadButton(QWidget* parent = nullptr);
    double spin() const { return m_spin; }
    QSize sizeHint() const override { return {30, 28}; }

signals:
    void reloadRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double m_spin = 0;
    double m_shownAngle = 0;
    bool m_hovering = false;
    QVariantAnimation m_turn;
};

class AppChooserSectionHeader : public QWidget {
    Q_OBJECT
public:
    AppChooserSectionHeader(QString title, std::optional<int> count = std::nullopt, QWidget* parent = nullptr);
    QString title() const { return m_title; }
    QString countText() const { return m_count ? QString::number(*m_count) : QString(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    std::optional<int> m_count;
};

// One application: its icon, its name on one line, and the caller's trailing widget. A tappable row
// highlights under the pointer and reports a click anywhere on it.
class AppChooserRow : public QWidget {
    Q_OBJECT
public:
    AppChooserRow(AppRowItem item, AppIconLoader& icons, bool tappable, QWidget* parent = nullptr);

    const AppRowItem& item() const { return m_item; }
    void setItem(const AppRowItem& item);
    void setTrailing(QWidget* widget);
    QWidget* trailing() const { return m_trailing; }
    bool isHighlighted() const { return m_hovering && m_tappable; }
    // The keyboard is on this row: it is drawn with the focus ring.
    void setCurrent(bool current);
    bool isCurrent() const { return m_current; }
    QSize sizeHint() const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeTrailing();

    AppRowItem m_item;
    AppIconLoader& m_icons;
    bool m_tappable;
    bool m_hovering = false;
    bool m_current = false;
    QWidget* m_trailing = nullptr;
};

// The keyboard of a list of application rows under a search field: Up/Down and Home/End in the field
// (or in the focused list) move the current row among those shown, Return acts on it, and Space too
// while the list, not the field, has the focus. The current row follows its application's key across
// rebuilds; none is current until a key moves onto one or Tab enters the list, which lands on the first.
class AppRowKeys : public QObject {
    Q_OBJECT
public:
    using Rows = std::function<std::vector<AppChooserRow*>()>;
    using Activate = std::function<void(AppChooserRow*)>;
    // `field` and `list` (the rows' scroll area, which becomes a Tab stop) report their keys here.
    AppRowKeys(QWidget* field, QWidget* list, Rows rows, Activate activate, QObject* parent = nullptr);

    // The rows of `layout`, in its order.
    static std::vector<AppChooserRow*> rowsIn(const QLayout* layout);

    AppChooserRow* current() const;
    // After the rows were rebuilt: the ring goes back onto the current application's row, if shown.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setCurrent(AppChooserRow* row);

    QWidget* m_field;
    QWidget* m_list;
    Rows m_rows;
    Activate m_activate;
    QString m_currentKey;
};

// The switch of the excluded-applications rows: shows the caller's value and asks for its opposite.
class AppChooserToggle : public SwitchToggle {
    Q_OBJECT
public:
    explicit AppChooserToggle(bool isOn, QWidget* parent = nullptr);
};

} // namespace tessarune
