#pragma once

#include "Data/Models/TriggerKind.hpp"
#include "DesignSystem/Components/SheetDialog.hpp"

#include <QString>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace tessarune {

// The sheet that names one trigger kind for the library: the kind as it reads, a name field and
// "ライブラリに保存". It writes nothing and never closes itself: saving (the button, or Return in the
// field) hands the trimmed name to `saved` only while the name is not blank; "キャンセル" and closing
// report `cancelled`, and Escape keeps the sheet and the name. The presenter ends it. A window-modal
// dialog, 400 wide, opened with open().
class TriggerNamingSheet final : public SheetDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 400;

    TriggerNamingSheet(const TriggerKind& kind, QWidget* parent);
    ~TriggerNamingSheet() override;

    // The name as handed on: tabs and space separators trimmed at both ends, line breaks kept.
    static QString trimmedName(const QString& name);
    static bool canSave(const QString& name);
    // The symbol shown beside the kind.
    static QString kindSymbol(const TriggerKind& kind);

    const TriggerKind& kind() const { return m_kind; }
    QLineEdit* nameField() const { return m_name; }
    QLabel* kindLabel() const { return m_kindLabel; }
    QAbstractButton* saveButton() const { return m_save; }
    QAbstractButton* cancelButton() const { return m_cancel; }

    // Hands on the trimmed name when it is not blank.
    void save();

signals:
    void saved(const QString& name);

private:
    void refresh();

    TriggerKind m_kind;
    QLineEdit* m_name;
    QLabel* m_kindLabel;
    QAbstractButton* m_cancel;
    QAbstractButton* m_save;
};

} // namespace tessarune
