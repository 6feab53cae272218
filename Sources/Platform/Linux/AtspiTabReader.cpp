#include "Platform/Linux/AtspiTabReader.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>

namespace tessarune {

namespace AtspiTabRules {

std::vector<size_t> windowFrames(const std::vector<Frame>& frames, const QString& xTitle, const QRect& xPlace) {
    std::optional<size_t> active;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (hasState(frames[i].states, atspi::stateActive)) {
            if (active) {
                active.reset(); // two active frames: the states tell nothing
                break;
            }
            active = i;
        }
    }
    if (active) {
        return {*active};
    }
    if (xTitle.isEmpty()) {
        return {};
    }
    std::vector<size_t> titled;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].name.startsWith(xTitle)) {
            titled.push_back(i);
        }
    }
    if (titled.size() < 2 || xPlace.isNull()) {
        return titled;
    }
    // The frame's extents and the X window's place may differ by the decorations of either: the
    // nearest frames are taken, not an exact match.
    const auto distance = [&](size_t i) -> qint64 {
        const QRect& at = frames[i].extents;
        if (at.isNull()) {
            return std::numeric_limits<qint64>::max();
        }
        return qint64(std::abs(at.x() - xPlace.x())) + std::abs(at.y() - xPlace.y()) +
               std::abs(at.width() - xPlace.width()) + std::abs(at.height() - xPlace.height());
    };
    qint64 nearest = std::numeric_limits<qint64>::max();
    for (const size_t i : titled) {
        nearest = std::min(nearest, distance(i));
    }
    std::erase_if(titled, [&](size_t i) { return distance(i) != nearest; });
    return titled;
}

bool isPrivate(const QString& frameName, bool hasPrivateIndicator) {
    return hasPrivateIndicator || frameName.trimmed().endsWith(QStringLiteral("(Incognito)"));
}

bool isBrowserPage(const QString& address) {
    return address.startsWith(QStringLiteral("chrome://"), Qt::CaseInsensitive) ||
           address.startsWith(QStringLiteral("chrome-untrusted://"), Qt::CaseInsensitive);
}

QString documentAddress(const QMap<QString, QString>& attributes) {
    const QString url = attributes.value(QStringLiteral("DocURL"));
    return url.isEmpty() ? attributes.value(QStringLiteral("URI")) : url;
}

std::optional<QString> pageAddress(const std::vector<Document>& documents) {
    if (documents.size() == 1) {
        return documents.front().address;
    }
    const auto only = [&](auto picked) -> std::optional<QString> {
        std::optional<QString> found;
        for (const Document& document : documents) {
            if (picked(document)) {
                if (found) {
                    return std::nullopt;
                }
                found = document.address;
            }
        }
        return found;
    };
    if (std::optional<QString> selected = only([](const Document& d) { return d.inSelectedTab; })) {
        return selected;
    }
    return only([](const Document& d) { return d.focused; });
}

} // namespace AtspiTabRules

namespace {

constexpr int retryPauseMs = 10;

struct Shown {
    AtspiRef ref;
    QString address;
};

std::optional<AtspiRef> applicationOf(AtspiTree& tree, std::uint32_t pid) {
    for (const AtspiRef& application : tree.applications()) {
        if (tree.processID(application.bus) == pid) {
            return application;
        }
    }
    return std::nullopt;
}

// The frames that may be the window, or that one of them is a private window's.
struct WindowFrames {
    std::vector<AtspiRef> frames;
    bool isPrivate = false;
};

WindowFrames framesOf(AtspiTree& tree, const AtspiRef& application, const FrontWindow& window) {
    std::vector<AtspiRef> refs;
    std::vector<AtspiTabRules::Frame> frames;
    for (const AtspiRef& child : tree.children(application)) {
        if (tree.role(child) != atspi::roleFrame) {
            continue;
        }
        refs.push_back(child);
        frames.push_back({tree.name(child), tree.states(child), {}});
    }
    std::vector<size_t> picked = AtspiTabRules::windowFrames(frames, window.title, {});
    if (picked.size() > 1 && !window.place.isNull()) {
        // Only frames of one title are asked where they lie: a call each.
        for (const size_t i : picked) {
            frames[i].extents = tree.extents(refs[i]);
        }
        picked = AtspiTabRules::windowFrames(frames, window.title, window.place);
    }
    WindowFrames found;
    for (const size_t i : picked) {
        if (AtspiTabRules::isPrivate(frames[i].name,
                                     !tree.matchAttribute(refs[i], QStringLiteral("class"),
                                                          QStringLiteral("private-browsing-indicator-icon"))
                                          .empty())) {
            return {{}, true};
        }
        found.frames.push_back(refs[i]);
    }
    return found;
}

// The documents showing in the frame with their addresses; none when one has not told its address yet.
std::optional<std::vector<Shown>> shownDocuments(AtspiTree& tree, const AtspiRef& frame) {
    std::vector<Shown> shown;
    for (const AtspiRef& document :
         tree.matchRole(frame, atspi::roleDocumentWeb, AtspiStates(1) << atspi::stateShowing)) {
        const QString address = AtspiTabRules::documentAddress(tree.documentAttributes(document));
        if (address.isEmpty()) {
            return std::nullopt;
        }
        shown.push_back({document, address});
    }
    if (shown.empty()) {
        return std::nullopt;
    }
    return shown;
}

std::optional<QString> addressBar(AtspiTree& tree, const AtspiRef& frame) {
    std::vector<AtspiRef> bars = tree.matchAttribute(frame, QStringLiteral("id"), QStringLiteral("urlbar-input"));
    if (bars.empty()) {
        bars = tree.matchAttribute(frame, QStringLiteral("class"), QStringLiteral("OmniboxViewViews"));
    }
    if (bars.size() != 1) {
        return std::nullopt;
    }
    const QString text = tree.text(bars.front()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

namespace {

std::optional<QString> readWindow(AtspiTree& tree, const AtspiRef& application, const FrontWindow& window);

} // namespace

std::optional<QString> readFrontTab(AtspiTree& tree, const FrontWindow& front) {
    if (front.pid == 0) {
        return std::nullopt;
    }
    const std::optional<AtspiRef> application = applicationOf(tree, front.pid);
    if (!application) {
        return std::nullopt;
    }
    tree.wake(*application);
    return readWindow(tree, *application, front);
}

std::optional<QString> readTopBrowserTab(AtspiTree& tree, const std::vector<FrontWindow>& windows) {
    std::map<std::uint32_t, AtspiRef> applications; // of the windows' processes, each woken once
    for (const AtspiRef& application : tree.applications()) {
        const std::optional<std::uint32_t> pid = tree.processID(application.bus);
        if (pid && *pid != 0 &&
            std::any_of(windows.begin(), windows.end(), [&](const FrontWindow& w) { return w.pid == *pid; }) &&
            applications.emplace(*pid, application).second) {
            tree.wake(application);
        }
    }
    // A frame or its document may come a moment after the wake: the windows are looked at again.
    do {
        for (const FrontWindow& window : windows) {
            const auto application = applications.find(window.pid);
            if (application == applications.end()) {
                continue;
            }
            const WindowFrames found = framesOf(tree, application->second, window);
            if (found.isPrivate) {
                return std::nullopt;
            }
            if (std::any_of(found.frames.begin(), found.frames.end(), [&](const AtspiRef& frame) {
                    return !tree.matchRole(frame, atspi::roleDocumentWeb, 0).empty();
                })) {
                return readWindow(tree, application->second, window);
            }
        }
    } while (tree.pause(retryPauseMs));
    return std::nullopt;
}

namespace {

// The page in front in one frame, from the documents it shows (none when they did not all tell).
std::optional<QString> readFrame(AtspiTree& tree, const AtspiRef& frame, std::optional<std::vector<Shown>> documents) {
    if (!documents) {
        return addressBar(tree, frame); // what it shows may be typed, not loaded: only as a last resort
    }
    std::erase_if(*documents, [](const Shown& shown) { return AtspiTabRules::isBrowserPage(shown.address); });
    if (documents->empty()) {
        return std::nullopt;
    }
    std::vector<AtspiTabRules::Document> facts;
    std::vector<AtspiRef> selectedPanelDocuments;
    if (documents->size() > 1) {
        for (const AtspiRef& tab : tree.matchRole(frame, atspi::rolePageTab, AtspiStates(1) << atspi::stateSelected)) {
            for (const AtspiRef& panel : tree.labelFor(tab)) {
                selectedPanelDocuments.push_back(panel); // the panel may be the document itself
                const auto inside = tree.matchRole(panel, atspi::roleDocumentWeb, AtspiStates(1) << atspi::stateShowing);
                selectedPanelDocuments.insert(selectedPanelDocuments.end(), inside.begin(), inside.end());
            }
        }
    }
    for (const Shown& shown : *documents) {
        AtspiTabRules::Document fact;
        fact.address = shown.address;
        fact.inSelectedTab = std::find(selectedPanelDocuments.begin(), selectedPanelDocuments.end(), shown.ref) !=
                             selectedPanelDocuments.end();
        fact.focused = documents->size() > 1 && hasState(tree.states(shown.ref), atspi::stateFocused);
        facts.push_back(std::move(fact));
    }
    return AtspiTabRules::pageAddress(facts);
}

std::optional<QString> readWindow(AtspiTree& tree, const AtspiRef& application, const FrontWindow& window) {
    // Right after the wake the frames, their documents or the documents' addresses may not be there
    // yet: asked again after a short pause while the read's time lasts. A private window is not.
    WindowFrames found;
    std::vector<std::optional<std::vector<Shown>>> documents;
    const auto allShown = [&] {
        return !found.frames.empty() && std::all_of(documents.begin(), documents.end(), [](const auto& d) { return d.has_value(); });
    };
    do {
        found = framesOf(tree, application, window);
        documents.clear();
        for (const AtspiRef& frame : found.frames) {
            documents.push_back(shownDocuments(tree, frame));
        }
    } while (!found.isPrivate && !allShown() && tree.pause(retryPauseMs));
    if (found.isPrivate || found.frames.empty()) {
        return std::nullopt;
    }
    // Frames the rules could not tell apart: their page only when they all show the same one.
    std::optional<QString> address;
    for (size_t i = 0; i < found.frames.size(); ++i) {
        const std::optional<QString> page = readFrame(tree, found.frames[i], std::move(documents[i]));
        if (!page || (address && *address != *page)) {
            return std::nullopt;
        }
        address = page;
    }
    return address;
}

} // namespace

} // namespace tessarune
