#include "Features/Settings/ActionEditors/Pickers/ChooserDropdown.hpp"

#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/DropdownOptionList.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/Spacing.hpp"
#include "Utilities/TextNormalization.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace tessarune {

namespace {

constexpr double messageSize = TextSize::caption;
constexpr double messageOpacity = 0.5;
constexpr int messagePadding = 10;
constexpr int stackSpacing = 2;

QCoro::Task<std::vector<ChooserChoice>> namesAsChoices(ChooserDropdown::NamesProvider names, QString rowSymbol) {
    if (!names) {
        co_return std::vector<ChooserChoice>(); // nothing to list on this system
    }
    auto listing = names();
    const QStringList found = co_await listing;
    std::vector<ChooserChoice> choices;
    choices.reserve(size_t(found.size()));
    for (const QString& name : found) {
        choices.push_back({name, std::nullopt, rowSymbol});
    }
    co_return choices;
}

} // namespace

ChooserDropdown::ChooserDropdown(Texts texts, ChooserListState::Provider provider, const QString& accessibilityID,
                                 QWidget* parent)
    : QWidget(parent)
    , m_texts(std::move(texts))
    , m_state(std::move(provider))
    , m_face(new DropdownChrome(this)) {
    setObjectName(accessibilityID);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->addWidget(m_face);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_face->setSystemImage(m_texts.faceSymbol);
    setCurrentName(QString());
    // The face only ever opens; the popover's own dismissal closes it.
    connect(m_face, &DropdownChrome::clicked, &m_state, &ChooserListState::open);
    connect(&m_state, &ChooserListState::showingChanged, this, [this](bool showing) {
        if (showing) {
            showPopover();
        } else if (m_popover) {
            m_popover->close();
        }
    });
    connect(&m_state, &ChooserListState::listChanged, this, &ChooserDropdown::fillPopover);
}

ChooserDropdown::~ChooserDropdown() {
    // An open popover goes first, while the state its closing reports to still exists.
    delete m_popover;
}

void ChooserDropdown::setCurrentName(const QString& name) {
    m_current = name;
    m_face->setTitle(name.isEmpty() ? m_texts.placeholder : name, name.isEmpty());
    if (m_list) {
        fillPopover();
    }
}

ChooserListState::Provider ChooserDropdown::namesProvider(NamesProvider names, QString rowSymbol) {
    return [names = std::move(names), rowSymbol = std::move(rowSymbol)] { return namesAsChoices(names, rowSymbol); };
}

void ChooserDropdown::showPopover() {
    auto* content = new QWidget;
    content->setAccessibleName(m_face->spokenName());
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(Insets::none);
    stack->setSpacing(stackSpacing);
    m_message = plainLabel(QString(), messageSize, messageOpacity, content);
    m_message->setContentsMargins(messagePadding, messagePadding, messagePadding, messagePadding);
    m_list = new DropdownOptionList(content);
    m_list->setMaximumListHeight(listMaximumHeight);
    stack->addWidget(m_message);
    stack->addWidget(m_list);
    connect(m_list, &DropdownOptionList::picked, this, [this](int row) {
        m_state.pick(row, [this](const ChooserChoice& choice) { applyPick(choice); });
    });
    m_popover = new PopoverFrame(content, popoverWidth, popoverPadding, m_face);
    m_popover->setObjectName(objectName() + QStringLiteral(".popover"));
    connect(m_popover, &PopoverFrame::closed, &m_state, &ChooserListState::dismiss);
    fillPopover();
    m_popover->open();
    if (m_list->isVisibleTo(m_popover)) {
        m_list->takeKeys(m_face->spokenName());
    }
}

void ChooserDropdown::fillPopover() {
    if (!m_popover || !m_list || !m_message) {
        return;
    }
    const ChooserListState::Content content = m_state.content();
    m_message->setVisible(content != ChooserListState::Content::rows);
    m_list->setVisible(content == ChooserListState::Content::rows);
    if (content == ChooserListState::Content::loading) {
        m_message->setText(m_texts.loadingText);
        m_message->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    } else if (content == ChooserListState::Content::empty) {
        m_message->setText(m_texts.emptyText);
        m_message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    std::vector<DropdownOptionRow::Option> options;
    options.reserve(m_state.choices().size());
    const QString current = nfc(m_current); // once, not once per row
    for (const ChooserChoice& choice : m_state.choices()) {
        const bool selected = !current.isEmpty() && (choice.name == m_current || nfc(choice.name) == current);
        options.push_back({choice.rowSymbol, choice.name, selected});
    }
    m_list->setOptions(std::move(options));
    m_popover->reposition();
    // Rows that come while the popover holds the keys itself (it opened on the loading text) take them.
    if (content == ChooserListState::Content::rows && m_popover->isVisible() &&
        (m_popover->focusWidget() == nullptr || m_popover->focusWidget() == m_popover)) {
        m_list->takeKeys(m_face->spokenName());
    }
}

} // namespace tessarune
