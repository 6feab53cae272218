#pragma once

#include "Data/Models/Trigger.hpp"

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace tessarune {

class GlyphButton;
class ShorteningLabel;
class SymbolTile;
class TriggerModePicker;

// One trigger of the section: its kind's symbol and label, the save-to-library and delete buttons
// (brighter while the pointer is over the row), and the operation mode dropdown. It reports clicks
// and picks; what it shows changes only through setTrigger.
class TriggerRow final : public QWidget {
    Q_OBJECT
public:
    explicit TriggerRow(const Trigger& trigger, QWidget* parent = nullptr);
    ~TriggerRow() override;

    void setTrigger(const Trigger& trigger);
    const Trigger& trigger() const { return m_trigger; }
    bool hovering() const { return m_hovering; }

    // The symbol before the label.
    static QString kindSymbol(const TriggerKind& kind);
    // The opacity of the bookmark and of the delete symbol.
    static double saveOpacity(bool hovering) { return hovering ? 0.55 : 0.3; }
    static double deleteOpacity(bool hovering) { return hovering ? 0.55 : 0.32; }

    QLabel* label() const;
    GlyphButton* saveButton() const { return m_save; }
    GlyphButton* deleteButton() const { return m_delete; }
    TriggerModePicker* modePicker() const { return m_mode; }

signals:
    void modePicked(tessarune::OperationMode mode);
    void saveRequested();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    Trigger m_trigger;
    bool m_hovering = false;
    SymbolTile* m_symbol;
    ShorteningLabel* m_label;
    GlyphButton* m_save;
    GlyphButton* m_delete;
    TriggerModePicker* m_mode;
};

} // namespace tessarune
