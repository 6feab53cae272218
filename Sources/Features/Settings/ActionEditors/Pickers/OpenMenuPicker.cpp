#include "Features/Settings/ActionEditors/Pickers/OpenMenuPicker.hpp"
#include "Utilities/Localization.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/DropdownOptionList.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/Spacing.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace tessarune {

namespace {

const QString placeholder = L("メニューを選択…");
const QString pieSymbol = QStringLiteral("circle.grid.cross");

} // namespace

OpenMenuPicker::OpenMenuPicker(std::optional<QUuid> selectedID, std::vector<Menu> candidates, QWidget* parent)
    : QWidget(parent)
    , m_selectedID(selectedID)
    , m_candidates(std::move(candidates))
    , m_face(new DropdownChrome(this)) {
    setObjectName(A11y::inspector::openMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->addWidget(m_face);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    refreshFace();
    connect(m_face, &DropdownChrome::clicked, this, &OpenMenuPicker::open);
}

OpenMenuPicker::~OpenMenuPicker() { delete m_popover; }

// Defined here, where the pointed-to types are complete, so the header stands on its own.
PopoverFrame* OpenMenuPicker::popover() const { return m_popover; }
DropdownOptionList* OpenMenuPicker::list() const { return m_list; }

QString OpenMenuPicker::symbolFor(const Menu& menu) {
    if (const std::optional<QString> name = menu.displayIcon().sfSymbolName()) {
        return *name;
    }
    return menu.type == MenuType::pie ? pieSymbol : QStringLiteral("list.bullet");
}

const Menu* OpenMenuPicker::selectedMenu() const {
    if (!m_selectedID) {
        return nullptr;
    }
    for (const Menu& menu : m_candidates) {
        if (menu.id() == *m_selectedID) {
            return &menu;
        }
    }
    return nullptr;
}

void OpenMenuPicker::setSelectedID(std::optional<QUuid> id) {
    m_selectedID = id;
    refreshFace();
}

void OpenMenuPicker::refreshFace() {
    const Menu* selected = selectedMenu();
    m_face->setSystemImage(selected ? symbolFor(*selected) : pieSymbol);
    m_face->setTitle(selected ? selected->name : placeholder, !m_selectedID);
}

void OpenMenuPicker::open() {
    if (m_showing) {
        return;
    }
    m_showing = true;
    QWidget* content = nullptr;
    if (m_candidates.empty()) {
        auto* label = plainLabel(L("選べる子メニューがありません"), TextSize::caption, 0.5, nullptr);
        label->setContentsMargins(Insets::message);
        label->setAlignment(Qt::AlignCenter);
        m_empty = label;
        content = label;
    } else {
        std::vector<DropdownOptionRow::Option> options;
        for (const Menu& menu : m_candidates) {
            options.push_back({symbolFor(menu), menu.name, m_selectedID && menu.id() == *m_selectedID});
        }
        m_list = new DropdownOptionList;
        m_list->setOptions(std::move(options));
        m_list->setAccessibleName(m_face->spokenName());
        connect(m_list, &DropdownOptionList::picked, this, [this](int row) {
            if (row < 0 || row >= int(m_candidates.size())) {
                return;
            }
            const QUuid id = m_candidates[size_t(row)].id();
            setSelectedID(id);
            emit menuPicked(id);
            if (m_popover) {
                m_popover->close();
            }
        });
        content = m_list;
    }
    m_popover = new PopoverFrame(content, popoverWidth, popoverPadding, m_face);
    m_popover->setObjectName(objectName() + QStringLiteral(".popover"));
    connect(m_popover, &PopoverFrame::closed, this, [this] { m_showing = false; });
    m_popover->open();
    if (m_list) {
        m_list->takeKeys(m_face->spokenName());
    }
}

} // namespace tessarune
