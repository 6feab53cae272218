#include "DesignSystem/Components/LabelDisplayDropdown.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/DropdownOptionRow.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "Utilities/EnumText.hpp"
#include "Utilities/Localization.hpp"

#include <QFrame>
#include <QVBoxLayout>

#include <algorithm>

namespace tessarune {

namespace {

const QString followTitle = L("全体に合わせる");
const QString followSymbol = QStringLiteral("link");

} // namespace

LabelDisplayDropdown::LabelDisplayDropdown(QWidget* parent)
    : QWidget(parent)
    , m_face(new DropdownChrome(this)) {
    setObjectName(A11y::inspector::labelDisplay);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_face);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    refreshFace();
    connect(m_face, &DropdownChrome::clicked, this, &LabelDisplayDropdown::open);
}

LabelDisplayDropdown::~LabelDisplayDropdown() {
    // An open popover goes first, while what its closing reports to still exists.
    delete m_popover;
}

QString LabelDisplayDropdown::faceTitle(std::optional<LabelDisplay> choice) {
    return choice ? label(*choice) : followTitle;
}

QString LabelDisplayDropdown::choiceSymbol(std::optional<LabelDisplay> choice) {
    return choice ? symbol(*choice) : followSymbol;
}

QString LabelDisplayDropdown::followListTitle(LabelDisplay inherited) {
    return followTitle + L("（") + label(inherited) + L("）");
}

void LabelDisplayDropdown::setSelection(std::optional<LabelDisplay> selection) {
    m_selection = selection;
    refreshFace();
}

void LabelDisplayDropdown::setInherited(LabelDisplay inherited) { m_inherited = inherited; }

void LabelDisplayDropdown::refreshFace() {
    m_face->setSystemImage(choiceSymbol(m_selection));
    m_face->setTitle(faceTitle(m_selection), false);
}

QList<DropdownOptionRow*> LabelDisplayDropdown::rows() const {
    return m_popover ? m_popover->content()->findChildren<DropdownOptionRow*>() : QList<DropdownOptionRow*>();
}

void LabelDisplayDropdown::open() {
    if (m_showing) {
        return;
    }
    m_showing = true;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // At least the list's own width; wider when a title would be cut in it (our fonts run wider than
    // the width was chosen for, and the follow option carries the inherited label too).
    int width = popoverWidth;
    const auto addRow = [&](std::optional<LabelDisplay> choice, const QString& title) {
        auto* row = new DropdownOptionRow({choiceSymbol(choice), title, choice == m_selection}, content);
        row->setAccessibleName(title);
        width = std::max(width, row->sizeHint().width() + 2 * popoverPadding);
        column->addWidget(row);
        connect(row, &DropdownOptionRow::clicked, this, [this, choice] {
            setSelection(choice);
            emit selectionPicked(choice);
            if (m_popover) {
                m_popover->close();
            }
        });
    };
    addRow(std::nullopt, followListTitle(m_inherited));
    auto* divider = new QFrame(content);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, withOpacity(LurelColors::textOnLight, 0.1));
    divider->setPalette(palette);
    column->addSpacing(2);
    column->addWidget(divider);
    column->addSpacing(2);
    for (const LabelDisplay value : allCases<LabelDisplay>()) {
        addRow(value, label(value));
    }
    content->setAccessibleName(m_face->spokenName());
    m_popover = new PopoverFrame(content, width, popoverPadding, m_face);
    m_popover->setObjectName(objectName() + QStringLiteral(".popover"));
    connect(m_popover, &PopoverFrame::closed, this, [this] { m_showing = false; });
    m_popover->open();
    DropdownOptionRow::takeKeys(content, m_face->spokenName());
}

} // namespace tessarune
