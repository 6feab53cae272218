#include "Platform/Linux/AtspiTabReader.hpp"

#include "Data/Models/Menu.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>

namespace tessarune {

namespace AtspiTabRules {

namespace {
// How far apart (the sum of the four edges' distances) two frames may lie and still be taken for
// one place: a window's decorations, which a frame's extents may or may not hold.
constexpr qint64 samePlaceTolerance = 64;
} // namespace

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
    // Where a frame has the X title itself, a longer name is another window's (Firefox's private
    // window has its mark in the X title too), unless what follows is Chromium's incognito mark, which
    // its X title leaves out.
    if (std::any_of(titled.begin(), titled.end(), [&](size_t i) { return frames[i].name == xTitle; })) {
        std::erase_if(titled, [&](size_t i) {
            return frames[i].name != xTitle &&
                   QStringView(frames[i].name).mid(xTitle.size()).trimmed() != QStringLiteral("(Incognito)");
        });
    }
    if (titled.size() < 2 || xPlace.isNull()) {
        return titled;
    }
    // The frame's extents and the X window's place may differ by the decorations of either: the
    // nearest frames are taken, not an exact match, with those as near give or take the decorations.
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
    std::erase_if(titled, [&](size_t i) {
        return distance(i) == std::numeric_limits<qint64>::max() || distance(i) > nearest + samePlaceTolerance;
    });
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

// The frames that may be the window: the active one, or those of its title. Several of one title
// (windows on one another, as maximised ones are) are told apart first by what shows: a covered
// window's document does not. Those still alike, by where they lie. Empty when none shows yet.
struct WindowFrames {
    std::vector<AtspiRef> frames;
    bool isPrivate = false; // one of them is a private window's: nothing is read then
};

bool showsADocument(AtspiTree& tree, const AtspiRef& frame) {
    return !tree.matchRole(frame, atspi::roleDocumentWeb, AtspiStates(1) << atspi::stateShowing).empty();
}

bool isPrivateFrame(AtspiTree& tree, const AtspiRef& frame, const QString& name) {
    return AtspiTabRules::isPrivate(
        name, !tree.matchAttribute(frame, QStringLiteral("class"), QStringLiteral("private-browsing-indicator-icon")).empty());
}

struct FrameList {
    std::vector<AtspiRef> refs;
    std::vector<AtspiTabRules::Frame> facts;
};

FrameList frameChildren(AtspiTree& tree, const AtspiRef& application) {
    FrameList list;
    for (const AtspiRef& child : tree.children(application)) {
        if (tree.role(child) != atspi::roleFrame) {
            continue;
        }
        list.refs.push_back(child);
        list.facts.push_back({tree.name(child), tree.states(child), {}});
    }
    return list;
}

WindowFrames framesOf(AtspiTree& tree, const AtspiRef& application, const FrontWindow& window) {
    FrameList all = frameChildren(tree, application);
    std::vector<size_t> picked = AtspiTabRules::windowFrames(all.facts, window.title, {});
    if (window.frame && picked.size() > 1) {
        // Chromium's windows on one place all say they show: the frame it marked active when the
        // window was last in front is the one. One no longer of the title is another window's now.
        const auto noted = std::find_if(picked.begin(), picked.end(), [&](size_t i) { return all.refs[i] == *window.frame; });
        if (noted != picked.end()) {
            picked = {*noted};
        }
    }
    if (picked.size() > 1) {
        std::erase_if(picked, [&](size_t i) { return !showsADocument(tree, all.refs[i]); });
    }
    if (picked.size() > 1 && !window.place.isNull()) {
        // Only the frames still alike are asked where they lie: a call each.
        FrameList alike;
        for (const size_t i : picked) {
            alike.refs.push_back(all.refs[i]);
            alike.facts.push_back(all.facts[i]);
            alike.facts.back().extents = tree.extents(all.refs[i]);
        }
        const std::vector<size_t> near = AtspiTabRules::windowFrames(alike.facts, window.title, window.place);
        std::vector<size_t> kept;
        for (const size_t j : near) {
            kept.push_back(picked[j]);
        }
        picked = std::move(kept);
    }
    // A private frame among those left is a doubt that gives nothing, whichever the others are.
    WindowFrames found;
    for (const size_t i : picked) {
        if (isPrivateFrame(tree, all.refs[i], all.facts[i].name)) {
            return {{}, true};
        }
        found.frames.push_back(all.refs[i]);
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

std::optional<AtspiRef> activeFrameOf(AtspiTree& tree, const FrontWindow& front) {
    if (front.pid == 0 || front.title.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<AtspiRef> application = applicationOf(tree, front.pid);
    if (!application) {
        return std::nullopt;
    }
    // Chromium marks no frame active until a client has woken it, whichever window is in front.
    tree.wake(*application);
    // The states alone first: a busy browser answers each call late, and it has several windows.
    std::optional<AtspiRef> active;
    for (const AtspiRef& child : tree.children(*application)) {
        if (hasState(tree.states(child), atspi::stateActive)) {
            if (active) {
                return std::nullopt;
            }
            active = child;
        }
    }
    if (!active || tree.role(*active) != atspi::roleFrame || !tree.name(*active).startsWith(front.title)) {
        return std::nullopt; // the previous window's still, or none yet
    }
    return active;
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
            // A window of the browser's is one whose frames hold a document, showing or not yet.
            const FrameList all = frameChildren(tree, application->second);
            const std::vector<size_t> picked = AtspiTabRules::windowFrames(all.facts, window.title, {});
            if (std::any_of(picked.begin(), picked.end(), [&](size_t i) {
                    return !tree.matchRole(all.refs[i], atspi::roleDocumentWeb, 0).empty();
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
    // yet: asked again after a short pause while the read's time lasts. A private window is not. Of
    // frames still alike, one that has told is enough: Chromium builds no document for a window
    // covered since accessibility came on (it says it shows one, without an address), so the others
    // are read from their address bars rather than waited for.
    WindowFrames found;
    std::vector<std::optional<std::vector<Shown>>> documents;
    const auto enoughShown = [&] {
        const auto told = std::count_if(documents.begin(), documents.end(), [](const auto& d) { return d.has_value(); });
        return !found.frames.empty() && (size_t(told) == documents.size() || (documents.size() > 1 && told > 0));
    };
    do {
        found = framesOf(tree, application, window);
        documents.clear();
        for (const AtspiRef& frame : found.frames) {
            documents.push_back(shownDocuments(tree, frame));
        }
    } while (!found.isPrivate && !enoughShown() && tree.pause(retryPauseMs));
    if (found.isPrivate || found.frames.empty()) {
        return std::nullopt;
    }
    // Frames the rules could not tell apart: their site only when they all show the same one, whichever
    // is on top. A page told by its document is given before one read from an address bar.
    std::optional<QString> address;
    std::optional<QString> site;
    bool toldByDocument = false;
    for (size_t i = 0; i < found.frames.size(); ++i) {
        const bool byDocument = documents[i].has_value();
        const std::optional<QString> page = readFrame(tree, found.frames[i], std::move(documents[i]));
        if (!page) {
            return std::nullopt;
        }
        const QString pageSite = Menu::normalizedDomain(*page).value_or(*page);
        if (site && *site != pageSite) {
            return std::nullopt;
        }
        site = pageSite;
        if (!address || (byDocument && !toldByDocument)) {
            address = page;
            toldByDocument = byDocument;
        }
    }
    return address;
}

} // namespace

} // namespace tessarune
