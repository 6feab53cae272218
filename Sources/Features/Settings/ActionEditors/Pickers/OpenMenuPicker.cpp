/*
 * Offers the candidate menus in a dropdown and keeps the chosen one as an id. The option rows are
 * built from the candidates in order, so a picked row number leads straight back to its menu. Each
 * change of the id goes through setSelectedID, which also redraws the closed face.
 */
#include "Features/Settings/ActionEditors/Pickers/OpenMenuPicker.hpp"
#include "Utilities/Localization.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/DropdownChrome.hpp"

namespace tessarune {

namespace {

const QString placeholder = L("メニューを選択…");
const QString pieSymbol = QStringLiteral("circle.grid.cross");

} // namespace

OpenMenuPicker::OpenMenuPicker(std::optional<QUuid> selectedID, std::vector<Menu> candidates, QWidget* parent)
    : ChoiceDropdown(parent)
    , m_selectedID(selectedID)
    , m_candidates(std::move(candidates)) {
    setObjectName(A11y::inspector::openMenu);
    refreshFace();
    if (m_candidates.empty()) {
        setMessage(L("選べる子メニューがありません"));
    }
    // The options are built from the current id each time the source is called, so the mark needs
    // no update of its own.
    setOptionsSource([this] {
        std::vector<Option> options;
        for (const Menu& menu : m_candidates) {
            options.push_back({symbolFor(menu), menu.name, m_selectedID && menu.id() == *m_selectedID});
        }
        return options;
    });
    connect(this, &ChoiceDropdown::picked, this, [this](int row) {
        if (row < 0 || row >= int(m_candidates.size())) {
            return;
        }
        const QUuid id = m_candidates[size_t(row)].id();
        // Stored and shown before the signal, so listeners meet the picker in its new state.
        setSelectedID(id);
        emit menuPicked(id);
    });
}

QString OpenMenuPicker::symbolFor(const Menu& menu) {
    if (const std::optional<QString> name = menu.displayIcon().sfSymbolName()) {
        return *name;
    }
    return menu.type == MenuType::pie ? pieSymbol : QStringLiteral("list.bullet");
}

// Points into `m_candidates`, and is null both without an id and when the id matches no candidate.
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
    face()->setSystemImage(selected ? symbolFor(*selected) : pieSymbol);
    face()->setTitle(selected ? selected->name : placeholder, !m_selectedID);
}

} // namespace tessarune
