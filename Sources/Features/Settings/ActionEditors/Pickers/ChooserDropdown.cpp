/*
 * Joins a dropdown's face and list to a `ChooserListState` that does the loading. Opening the
 * dropdown starts a load, the finished load comes back through `listChanged` as a message and
 * rows, and a picked row passes through the state to the subclass's `applyPick`. Open and closed
 * are signalled in both directions, and the state ignores a repeat of what it already holds, which
 * keeps the two from calling each other endlessly.
 */
#include "Features/Settings/ActionEditors/Pickers/ChooserDropdown.hpp"

#include "Utilities/TextNormalization.hpp"

namespace tessarune {

namespace {

// Both parameters are taken by value so that the coroutine's frame owns them: the wait for the
// names may outlast the closure that started it.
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
    : ChoiceDropdown({popoverWidth, popoverPadding, listMaximumHeight}, parent)
    , m_texts(std::move(texts))
    , m_state(std::move(provider)) {
    setObjectName(accessibilityID);
    face()->setSystemImage(m_texts.faceSymbol);
    setCurrentName(QString());
    // The message is set together with the rows, so a list that is asked for while loading shows
    // the loading text and not just nothing.
    setOptionsSource([this] {
        showContent();
        return rows();
    });
    // Every opening loads the list again; until it is in, the last one (or the loading text) shows.
    connect(this, &ChoiceDropdown::opened, &m_state, &ChooserListState::open);
    connect(this, &ChoiceDropdown::closed, &m_state, &ChooserListState::dismiss);
    // The state sets its flag before it emits this, so an `opened` raised again by `openList`
    // finds it showing and starts no second load.
    connect(&m_state, &ChooserListState::showingChanged, this, [this](bool showing) {
        if (showing) {
            openList();
        } else {
            closeList();
        }
    });
    connect(&m_state, &ChooserListState::listChanged, this, [this] {
        showContent();
        setOptions(rows());
    });
    connect(this, &ChoiceDropdown::picked, this, [this](int row) {
        // The state checks the row and closes the list before `applyPick` runs; a row out of range
        // writes nothing.
        m_state.pick(row, [this](const ChooserChoice& choice) { applyPick(choice); });
    });
}

void ChooserDropdown::setCurrentName(const QString& name) {
    m_current = name;
    face()->setTitle(name.isEmpty() ? m_texts.placeholder : name, name.isEmpty());
    if (showing()) {
        setOptions(rows()); // the open list marks the new value
    }
}

ChooserListState::Provider ChooserDropdown::namesProvider(NamesProvider names, QString rowSymbol) {
    return [names = std::move(names), rowSymbol = std::move(rowSymbol)] { return namesAsChoices(names, rowSymbol); };
}

void ChooserDropdown::showContent() {
    switch (m_state.content()) {
    case ChooserListState::Content::loading:
        setMessage(m_texts.loadingText, Qt::AlignHCenter | Qt::AlignVCenter);
        break;
    case ChooserListState::Content::empty:
        setMessage(m_texts.emptyText, Qt::AlignLeft | Qt::AlignVCenter);
        break;
    case ChooserListState::Content::rows:
        setMessage(QString());
        break;
    }
}

// Names are compared in NFC, so "が" stored as one code point matches a listed "が" made of "か" and
// a combining mark. The plain comparison comes first and spares normalizing a name that is already
// identical. An empty current name marks no row.
std::vector<ChooserDropdown::Option> ChooserDropdown::rows() const {
    std::vector<Option> options;
    options.reserve(m_state.choices().size());
    const QString current = nfc(m_current); // once, not once per row
    for (const ChooserChoice& choice : m_state.choices()) {
        const bool selected = !current.isEmpty() && (choice.name == m_current || nfc(choice.name) == current);
        options.push_back({choice.rowSymbol, choice.name, selected});
    }
    return options;
}

} // namespace tessarune
