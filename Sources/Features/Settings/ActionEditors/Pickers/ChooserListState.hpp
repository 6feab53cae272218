#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tessarune {

// One entry of a chooser's list: a name, with the Bluetooth address of a device that has one, and
// the symbol of its row.
struct ChooserChoice {
    QString name;
    std::optional<QString> btAddress;
    QString rowSymbol;

    bool operator==(const ChooserChoice&) const = default;
};

// What a chooser knows without its widgets: whether its popover is open, the list of its last
// finished load and whether one has finished. Every opening loads the list again through the
// provider without blocking the main thread; until the first load is in, the popover shows its
// loading text, afterwards the last list at once. A load that finishes after the state is gone
// changes nothing; of overlapping loads the newest request wins: a result older than the list shown
// is dropped.
// Main thread only.
class ChooserListState : public QObject {
    Q_OBJECT
public:
    using Provider = std::function<QCoro::Task<std::vector<ChooserChoice>>()>;
    enum class Content { loading, empty, rows };

    explicit ChooserListState(Provider provider, QObject* parent = nullptr);

    bool showing() const { return m_showing; }
    bool loaded() const { return m_loaded; }
    const std::vector<ChooserChoice>& choices() const { return m_choices; }
    Content content() const;

    // The face was clicked: shows the popover and starts a load. While it is shown, nothing.
    void open();
    // The popover went without a pick (a click outside it, Escape).
    void dismiss();
    // The row at `row` was picked: closes the popover, then hands its choice to `write` (the owner's
    // bindings). A row out of range does nothing.
    void pick(int row, const std::function<void(const ChooserChoice&)>& write);

signals:
    void showingChanged(bool showing);
    // The list or `loaded` changed.
    void listChanged();

private:
    void store(std::uint64_t request, std::vector<ChooserChoice> choices);

    Provider m_provider;
    bool m_showing = false;
    bool m_loaded = false;
    std::vector<ChooserChoice> m_choices;
    std::uint64_t m_lastRequest = 0;   // the number of the newest load started
    std::uint64_t m_storedRequest = 0; // the number of the load whose list is shown
};

} // namespace tessarune
