#pragma once

#include <QMap>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tessarune {

// One object on the accessibility bus: the bus name of its application and its object path.
struct AtspiRef {
    QString bus;
    QString path;

    bool operator==(const AtspiRef&) const = default;
};

// The AT-SPI numbers the tab reader uses.
namespace atspi {
inline constexpr std::uint32_t roleFrame = 23;
inline constexpr std::uint32_t rolePageTab = 37;
inline constexpr std::uint32_t roleDocumentWeb = 95;
inline constexpr std::uint32_t stateActive = 1;
inline constexpr std::uint32_t stateFocused = 12;
inline constexpr std::uint32_t stateSelected = 23;
inline constexpr std::uint32_t stateShowing = 25;
} // namespace atspi

// A set of AT-SPI states (bit n stands for state n).
using AtspiStates = std::uint64_t;
constexpr bool hasState(AtspiStates states, std::uint32_t state) { return (states >> state) & 1u; }

// What the tab reader asks of the accessibility bus. Every call answers empty when it fails or
// when the read's time is up; none throws.
class AtspiTree {
public:
    virtual ~AtspiTree() = default;

    // The applications registered on the bus.
    virtual std::vector<AtspiRef> applications() = 0;
    virtual std::optional<std::uint32_t> processID(const QString& bus) = 0;
    // Chromium builds the tree below its windows, and marks the one in front active, only once a
    // client has asked its application.
    virtual void wake(const AtspiRef& application) = 0;
    virtual std::vector<AtspiRef> children(const AtspiRef& object) = 0;
    virtual std::uint32_t role(const AtspiRef& object) = 0;
    virtual QString name(const AtspiRef& object) = 0;
    virtual AtspiStates states(const AtspiRef& object) = 0;
    // Descendants of `root` with this role and every state of `states` (none for 0).
    virtual std::vector<AtspiRef> matchRole(const AtspiRef& root, std::uint32_t role, AtspiStates states) = 0;
    // Descendants of `root` whose object attribute `key` is `value`.
    virtual std::vector<AtspiRef> matchAttribute(const AtspiRef& root, const QString& key, const QString& value) = 0;
    virtual QMap<QString, QString> documentAttributes(const AtspiRef& document) = 0;
    // The targets of the object's LABEL_FOR relations.
    virtual std::vector<AtspiRef> labelFor(const AtspiRef& object) = 0;
    virtual QString text(const AtspiRef& object) = 0;
    // Where the object lies on the screen; null when it does not say.
    virtual QRect extents(const AtspiRef& object) = 0;
    // Waits `ms` when the read's time allows it; false (without waiting) when it does not.
    virtual bool pause(int ms) = 0;
};

// The window in front as the X server tells it.
struct FrontWindow {
    FrontWindow() = default;
    FrontWindow(std::uint32_t pid, QString title, QRect place = {}) : pid(pid), title(std::move(title)), place(place) {}

    std::uint32_t pid = 0;
    QString title;
    QRect place; // on the screen; null when unknown
    std::uint32_t id = 0; // the X window; 0 when unknown
    // The frame its browser marked active when the window was last in front, when that was seen:
    // the one way to tell windows apart that lie on one another and all say they show.
    std::optional<AtspiRef> frame;
};

// The decisions of a read, free of the bus.
namespace AtspiTabRules {

struct Frame {
    QString name;
    AtspiStates states = 0;
    QRect extents; // null when not asked for or not told
};
// The frames that may be the X window: the one whose state is active; else those whose name equals
// or starts with the X title (where one equals it, only those and the ones with Chromium's incognito
// mark, which its X title leaves out), and of several such the ones nearest the window's place, give or take
// a window's decorations (when the place is known; a frame that does not tell where it lies is none
// of them then). Several left (one title, one place) can be told apart only by what they show. None
// when no frame fits: a wrong window's address is worse than none.
std::vector<size_t> windowFrames(const std::vector<Frame>& frames, const QString& xTitle, const QRect& xPlace);

// Chromium names an incognito window's frame so; Firefox puts an indicator icon in it.
bool isPrivate(const QString& frameName, bool hasPrivateIndicator);

// The browser's own pages (Chromium's address popup is one while the user types) are no site.
bool isBrowserPage(const QString& address);
// The address a document names: Firefox's DocURL, Chromium's URI.
QString documentAddress(const QMap<QString, QString>& attributes);

struct Document {
    QString address;
    bool focused = false;
    bool inSelectedTab = false; // under the panel the selected page tab labels
};
// Of the documents showing (browser pages already left out): the only one; else the only one of the
// selected tab; else the only focused one; else none.
std::optional<QString> pageAddress(const std::vector<Document>& documents);

} // namespace AtspiTabRules

// The address of the page in the front tab of the browser window in front, read through the tree.
// None for a private window, and whenever the rules cannot tell which page is in front. Frames of one
// title are told apart by the frame noted for the window, then by what shows (a covered window's
// document does not), then by where they lie; those still alike are all read (one whose document does
// not tell its address from its address bar, once another has told): their page is the window's when
// they all show one site. Any private frame among those left gives none.
std::optional<QString> readFrontTab(AtspiTree& tree, const FrontWindow& front);

// The frame the browser marks active for the window in front: the only active frame of its process,
// when its name starts with the window's title. The browser is woken first, as for a read. None while
// the browser has not marked it (it does a moment after the window comes to the front, or after the
// wake), or when the process is not on the bus.
std::optional<AtspiRef> activeFrameOf(AtspiTree& tree, const FrontWindow& front);

// The same for the topmost browser window of `windows` (the X stacking order, nearest the user
// first), whichever window is in front of it: windows that are no browser's are passed over. A
// private window on top gives none, never the window below it; one below a normal window on top
// hides nothing.
std::optional<QString> readTopBrowserTab(AtspiTree& tree, const std::vector<FrontWindow>& windows);

} // namespace tessarune
