#include "Platform/Linux/AtspiTabReader.hpp"

#include <algorithm>
#include <map>

namespace tessarune {

namespace AtspiTabRules {

std::optional<size_t> frontFrame(const std::vector<Frame>& frames, const QString& xTitle) {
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
        return active;
    }
    if (xTitle.isEmpty()) {
        return std::nullopt;
    }
    std::optional<size_t> titled;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].name.startsWith(xTitle)) {
            if (titled) {
                return std::nullopt;
            }
            titled = i;
        }
    }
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

struct WindowFrame {
    std::optional<AtspiRef> frame; // none for a private window too
    bool isPrivate = false;
};

WindowFrame frameOf(AtspiTree& tree, const AtspiRef& application, const QString& xTitle) {
    std::vector<AtspiRef> refs;
    std::vector<AtspiTabRules::Frame> frames;
    for (const AtspiRef& child : tree.children(application)) {
        if (tree.role(child) != atspi::roleFrame) {
            continue;
        }
        refs.push_back(child);
        frames.push_back({tree.name(child), tree.states(child)});
    }
    const std::optional<size_t> index = AtspiTabRules::frontFrame(frames, xTitle);
    if (!index) {
        return {};
    }
    if (AtspiTabRules::isPrivate(frames[*index].name,
                                 !tree.matchAttribute(refs[*index], QStringLiteral("class"),
                                                      QStringLiteral("private-browsing-indicator-icon"))
                                      .empty())) {
        return {std::nullopt, true};
    }
    return {refs[*index], false};
}

std::optional<AtspiRef> frontFrameOf(AtspiTree& tree, const AtspiRef& application, const QString& xTitle) {
    return frameOf(tree, application, xTitle).frame;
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

std::optional<QString> readWindow(AtspiTree& tree, const AtspiRef& application, const QString& xTitle);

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
    return readWindow(tree, *application, front.title);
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
            const WindowFrame frame = frameOf(tree, application->second, window.title);
            if (frame.isPrivate) {
                return std::nullopt;
            }
            if (frame.frame && !tree.matchRole(*frame.frame, atspi::roleDocumentWeb, 0).empty()) {
                return readWindow(tree, application->second, window.title);
            }
        }
    } while (tree.pause(retryPauseMs));
    return std::nullopt;
}

namespace {

std::optional<QString> readWindow(AtspiTree& tree, const AtspiRef& application, const QString& xTitle) {
    // Right after the wake the frames, their documents or the documents' addresses may not be there
    // yet: asked again after a short pause while the read's time lasts.
    std::optional<AtspiRef> frame;
    std::optional<std::vector<Shown>> documents;
    do {
        frame = frontFrameOf(tree, application, xTitle);
        documents = frame ? shownDocuments(tree, *frame) : std::nullopt;
    } while (!documents && tree.pause(retryPauseMs));
    if (!frame) {
        return std::nullopt;
    }
    if (!documents) {
        return addressBar(tree, *frame); // what it shows may be typed, not loaded: only as a last resort
    }
    std::erase_if(*documents, [](const Shown& shown) { return AtspiTabRules::isBrowserPage(shown.address); });
    if (documents->empty()) {
        return std::nullopt;
    }
    std::vector<AtspiTabRules::Document> facts;
    std::vector<AtspiRef> selectedPanelDocuments;
    if (documents->size() > 1) {
        for (const AtspiRef& tab : tree.matchRole(*frame, atspi::rolePageTab, AtspiStates(1) << atspi::stateSelected)) {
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

} // namespace

} // namespace tessarune
