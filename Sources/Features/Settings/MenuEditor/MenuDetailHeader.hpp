#pragma once

#include "Data/Models/LurelIcon.hpp"
#include "Data/Models/Menu.hpp"

#include <QLineEdit>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;

namespace tessarune {

class DesktopAppIndex;
class LurelIconView;
class MenuNameRow;

// The menu's name field: a borderless one-line field that tells when it gains and loses the focus.
// A popup of its own (the context menu) does not end the editing.
class MenuNameField final : public QLineEdit {
    Q_OBJECT
public:
    explicit MenuNameField(QWidget* parent = nullptr);
    bool isEditing() const { return m_editing; }

signals:
    void editingStarted();
    void editingEnded();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_editing = false;
};

// The top of the menu detail column: the icon button, the editable name and the kind line. The name
// field follows the stored name while it is not being edited; the typed text is offered for storing
// (`renameRequested`) on Return and when the field loses focus, and put back to the stored name when
// it is blank or unchanged.
class MenuDetailHeader final : public QWidget {
    Q_OBJECT
public:
    explicit MenuDetailHeader(const Menu& menu, DesktopAppIndex* apps = nullptr, QWidget* parent = nullptr);

    // A new snapshot of the same menu.
    void setMenu(const Menu& menu);

    // What a commit of `draft` stores: the draft trimmed of white space and line breaks, or nothing
    // when that is empty or equals the stored name.
    static std::optional<QString> renamed(const QString& draft, const QString& stored);
    // "放射 · 5 項目" / "リスト · 0 項目".
    static QString kindLine(const Menu& menu);

    // Commits the typed name when the field is being edited (the column going away).
    void commitIfEditing();
    bool isEditingName() const;

    QLineEdit* nameField() const;
    QAbstractButton* iconButton() const { return m_iconButton; }
    LurelIconView* iconView() const { return m_iconView; }
    QLabel* kindLabel() const { return m_kind; }
    MenuNameRow* nameRow() const { return m_nameRow; }

signals:
    void renameRequested(const QString& name);
    void iconButtonClicked();

private:
    void commitName();

    QString m_storedName;
    QAbstractButton* m_iconButton;
    LurelIconView* m_iconView;
    MenuNameRow* m_nameRow;
    QLabel* m_kind;
};

// The name row: the borderless field on a backing that shows whether it is edited or hovered, and
// the pencil while the pointer is over it and it is not being edited.
class MenuNameRow final : public QWidget {
    Q_OBJECT
public:
    enum class Look { plain, hovered, editing };

    explicit MenuNameRow(QWidget* parent = nullptr);

    MenuNameField* field() const { return m_field; }
    Look look() const;
    bool showsPencil() const { return m_hovering && !isEditing(); }
    bool isEditing() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void fitField();

    MenuNameField* m_field;
    QWidget* m_pencil;
    bool m_hovering = false;
};

} // namespace tessarune
