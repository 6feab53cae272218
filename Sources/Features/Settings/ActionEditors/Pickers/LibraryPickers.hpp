#pragma once

#include "Data/Models/SavedAction.hpp"
#include "Data/Models/SavedTrigger.hpp"

#include <QListView>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;

namespace tessarune {

// How a library row sums up an action or a trigger: the kind's symbol, a one-line value (may be
// empty) and whether that value is set in the monospaced design.
namespace LibrarySummary {
QString pickerSymbol(const Action& action);
QString pickerValueText(const Action& action);
bool pickerValueIsMono(const Action& action);
bool isHotkeyKind(const TriggerKind& kind);
// A row as a reader hears a library entry, in the library pane or a picker: "name、kind、value", the
// value left out when empty.
QString spokenEntry(const QString& name, const QString& kind, const QString& value);
} // namespace LibrarySummary

// One row of a library picker, as drawn.
struct SavedPickRowContent {
    QString symbol;
    QString name;
    QString value;
    bool valueIsMono = false;
    friend bool operator==(const SavedPickRowContent&, const SavedPickRowContent&) = default;
};

class SavedPickModel;

// The list of a library picker: every row drawn from its content, only the visible ones painted; it
// grows with its rows up to `maximumListHeight` and scrolls beyond. The row under the pointer, or
// the keyboard's cursor row, is highlighted. A click on a row reports the row's position, and so does
// a key that picks by the rule of every list of choices (DropdownOptionList::answerKey), whose keys
// move the cursor too; Escape is left to the popover around, which closes. A reader meets a list of
// rows named as the library pane names its entries.
class SavedPickList final : public QListView {
    Q_OBJECT
public:
    static constexpr int rowHeight = 36;
    static constexpr int rowSpacing = 4;

    SavedPickList(int maximumListHeight, QWidget* parent = nullptr);
    ~SavedPickList() override;

    // Replaces the rows, each with what a reader hears of it; the cursor goes to the first row.
    void setRows(std::vector<SavedPickRowContent> rows, const QStringList& spoken = {});
    const std::vector<SavedPickRowContent>& rows() const;
    // The row's rectangle in the viewport (scrolled), for tests and clicks.
    QRect rowRect(int row) const;

    QSize sizeHint() const override;

signals:
    void rowClicked(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    SavedPickModel* m_model;
    int m_maximumHeight;
};

// The panel of saved triggers: a header, the rows (or a hint when there are none), a divider and the
// button that asks for a new recording. It reports picks and never closes itself.
class TriggerLibraryPicker final : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 320;

    TriggerLibraryPicker(std::vector<SavedTrigger> savedTriggers, std::function<void(const SavedTrigger&)> onPickSaved,
                         std::function<void()> onRecordNew, QWidget* parent = nullptr);

    void setSavedTriggers(std::vector<SavedTrigger> savedTriggers);
    SavedPickList* list() const { return m_list; }
    QWidget* hint() const { return m_hint; }
    QAbstractButton* footerButton() const { return m_footer; }

    static SavedPickRowContent rowOf(const SavedTrigger& trigger);
    // What a reader hears of a row: the name, the kind of trigger and the trigger.
    static QString spokenOf(const SavedTrigger& trigger);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<SavedTrigger> m_triggers;
    std::function<void(const SavedTrigger&)> m_onPickSaved;
    SavedPickList* m_list;
    QWidget* m_hint;
    QWidget* m_listGap;
    QAbstractButton* m_footer;
};

// The panel of saved actions: a header and the rows, or a hint when there are none.
class ActionLibraryPicker final : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 300;

    ActionLibraryPicker(std::vector<SavedAction> savedActions, std::function<void(const SavedAction&)> onPick,
                        QWidget* parent = nullptr);

    void setSavedActions(std::vector<SavedAction> savedActions);
    // What a reader hears of each row from now on, as the host describes a saved action (it knows
    // the applications' names); unset: `spokenOf`.
    void setSpokenText(std::function<QString(const SavedAction&)> spoken);
    SavedPickList* list() const { return m_list; }
    QWidget* hint() const { return m_hint; }

    static SavedPickRowContent rowOf(const SavedAction& action);
    // What a reader hears of a row: the name, the kind of action and its value.
    static QString spokenOf(const SavedAction& action);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<SavedAction> m_actions;
    std::function<void(const SavedAction&)> m_onPick;
    std::function<QString(const SavedAction&)> m_spoken;
    SavedPickList* m_list;
    QWidget* m_hint;
    QWidget* m_listGap;
};

} // namespace tessarune
