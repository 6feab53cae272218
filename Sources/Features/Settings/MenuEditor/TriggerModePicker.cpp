#include "Features/Settings/MenuEditor/TriggerModePicker.hpp"

#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/DropdownOptionRow.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/Spacing.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/OperationNames.hpp"
#include "Utilities/EnumText.hpp"
#include "Utilities/Localization.hpp"

#include <QVBoxLayout>

#include <algorithm>

namespace tessarune {

TriggerModePicker::TriggerModePicker(OperationMode mode, QWidget* parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_face(new DropdownChrome(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->addWidget(m_face);
    // As wide as the longest mode, so the row does not shift when the mode changes; narrower only in
    // a column too narrow for it, where the face cuts its title short.
    for (const OperationMode each : allCases<OperationMode>()) {
        m_face->setTitle(OperationNames::displayName(each), false);
        m_widest = std::max(m_widest, m_face->sizeHint().width());
    }
    m_face->setMaximumWidth(m_widest);
    m_face->setLabel(L("操作モード", "mode picker: accessible name"));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setMode(mode);
    connect(m_face, &DropdownChrome::clicked, this, &TriggerModePicker::open);
}

TriggerModePicker::~TriggerModePicker() {
    // An open list goes first, while what its closing reports to still exists.
    delete m_popover;
}

QSize TriggerModePicker::sizeHint() const { return {m_widest, m_face->sizeHint().height()}; }

void TriggerModePicker::setMode(OperationMode mode) {
    m_mode = mode;
    const QString title = OperationNames::displayName(mode);
    m_face->setTitle(title, false);
}

PopoverFrame* TriggerModePicker::popover() const { return m_popover; }

QList<DropdownOptionRow*> TriggerModePicker::rows() const {
    return m_popover ? m_popover->content()->findChildren<DropdownOptionRow*>() : QList<DropdownOptionRow*>();
}

void TriggerModePicker::open() {
    if (m_popover) {
        return;
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Gap::line);
    for (const OperationMode each : allCases<OperationMode>()) {
        const QString title = OperationNames::displayName(each);
        auto* row = new DropdownOptionRow({std::nullopt, title, each == m_mode}, content);
        row->setAccessibleName(title);
        column->addWidget(row);
        connect(row, &DropdownOptionRow::clicked, this, [this, each] {
            if (m_popover) {
                m_popover->close();
            }
            emit modePicked(each);
        });
    }
    content->setAccessibleName(m_face->spokenName());
    m_popover = new PopoverFrame(content, popoverWidth, popoverPadding, m_face);
    m_popover->setObjectName(objectName() + QStringLiteral(".popover"));
    m_popover->open();
    DropdownOptionRow::takeKeys(content, m_face->spokenName());
}

} // namespace tessarune
