/*
 * Checks how the address of a browser's page is read from the accessibility tree, with a recorded
 * tree in place of the real bus. The tree builders make a Firefox and a Chromium application, and
 * a test changes nodes, runs readFrontTab, readTopBrowserTab or activeFrameOf on the tree, and
 * compares the address or frame. The tree also counts wakes and pauses, so a test can tell an
 * answer given at once from one that was waited for. Where windows cannot be told apart, or a
 * private one may be meant, the expected answer is none.
 */
#include "Platform/Linux/AtspiTabReader.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace {

// A state's number is the position of its bit. The 1 is cast before the shift, so that the shift
// is done in the width of AtspiStates and not in that of int.
constexpr AtspiStates tabBit(std::uint32_t state) { return AtspiStates(1) << state; }
constexpr AtspiStates tabShowing = tabBit(atspi::stateShowing);
// What a frame in front carries. A frame with tabShowing alone is visible but not marked active,
// which sends the reader to the window's title instead.
constexpr AtspiStates tabActiveShowing = tabBit(atspi::stateActive) | tabShowing;

// The defaults let a designated initializer name just what matters for a node. Nodes show unless
// told otherwise, so a background tab or a covered page has to set `states` to 0.
struct TabFakeNode {
    std::uint32_t role = 0;
    QString name = {};
    AtspiStates states = tabShowing;
    QMap<QString, QString> attributes = {}; // object attributes
    QMap<QString, QString> document = {};   // Document.GetAttributes
    std::vector<QString> children = {};     // paths
    std::vector<QString> labelFor = {};     // paths
    QString text = {};
    QRect extents = {};
};

// A browser's tree as the bus gave it, one application per bus name. Chromium's frames show no
// children before the wake, and none is marked active; the first `emptyDocumentAnswers` document answers are empty; the read's
// time allows `pausesLeft` pauses.
class RecordedTabTree final : public AtspiTree {
public:
    // The one bus name that `nodes` belongs to; a reference with another name finds no node.
    QString bus;
    std::uint32_t pid = 0;
    std::map<QString, TabFakeNode> nodes;
    // Until wake() is called, frames give no children and hide their active bit, while their other
    // states stay readable.
    bool sleepsUntilWoken = false;
    int emptyDocumentAnswers = 0;
    int pausesLeft = 20;
    int wakes = 0;

    // Another application comes first with the same root path, so the reader has to choose by
    // process and not take the first entry.
    std::vector<AtspiRef> applications() override {
        return {{QStringLiteral(":1.2"), root()}, {bus, root()}};
    }
    // Other names belong to process 1, the one the tests' terminal window has. That window so has
    // an application on the bus, but one without a node.
    std::optional<std::uint32_t> processID(const QString& name) override {
        return name == bus ? std::optional<std::uint32_t>(pid) : std::optional<std::uint32_t>(1);
    }
    // A wake counts whichever object it is sent to, and one is enough for the whole tree.
    void wake(const AtspiRef&) override { ++wakes; }
    std::vector<AtspiRef> children(const AtspiRef& object) override {
        std::vector<AtspiRef> refs;
        const TabFakeNode* node = find(object);
        // An unknown object and a sleeping frame look the same to the reader: no children. The
        // searches below go through this method, so they find nothing inside a sleeping frame
        // either.
        if (node == nullptr || (sleepsUntilWoken && wakes == 0 && node->role == atspi::roleFrame)) {
            return refs;
        }
        for (const QString& child : node->children) {
            refs.push_back({bus, child});
        }
        return refs;
    }
    std::uint32_t role(const AtspiRef& object) override { return find(object) ? find(object)->role : 0; }
    QString name(const AtspiRef& object) override { return find(object) ? find(object)->name : QString(); }
    AtspiStates states(const AtspiRef& object) override {
        const TabFakeNode* node = find(object);
        if (node == nullptr) {
            return 0;
        }
        const bool asleep = sleepsUntilWoken && wakes == 0 && node->role == atspi::roleFrame;
        // Just the active bit is cleared, so a sleeping frame can still be found by role, name and
        // the showing state.
        return asleep ? node->states & ~tabBit(atspi::stateActive) : node->states;
    }
    std::vector<AtspiRef> matchRole(const AtspiRef& root, std::uint32_t wanted, AtspiStates states) override {
        // An object matches when it has all the wanted bits, and it may have more. With no bits
        // wanted the role alone decides.
        return descendants(root, [&](const TabFakeNode& n) { return n.role == wanted && (n.states & states) == states; });
    }
    std::vector<AtspiRef> matchAttribute(const AtspiRef& root, const QString& key, const QString& value) override {
        return descendants(root, [&](const TabFakeNode& n) { return n.attributes.value(key) == value; });
    }
    QMap<QString, QString> documentAttributes(const AtspiRef& document) override {
        // The empty answers are used up across all documents of the tree, not for each one, and
        // before the node is looked up.
        if (emptyDocumentAnswers > 0) {
            --emptyDocumentAnswers;
            return {};
        }
        return find(document) ? find(document)->document : QMap<QString, QString>{};
    }
    std::vector<AtspiRef> labelFor(const AtspiRef& object) override {
        std::vector<AtspiRef> refs;
        if (const TabFakeNode* node = find(object)) {
            for (const QString& target : node->labelFor) {
                refs.push_back({bus, target});
            }
        }
        return refs;
    }
    QString text(const AtspiRef& object) override { return find(object) ? find(object)->text : QString(); }
    QRect extents(const AtspiRef& object) override { return find(object) ? find(object)->extents : QRect(); }
    // Nothing sleeps here; the answer tells whether time is left. With pausesLeft at 2 the calls
    // give true, true, false, and the counter ends at -1, so it is still lowered by the call that
    // is refused.
    bool pause(int) override { return pausesLeft-- > 0; }

    static QString root() { return QStringLiteral("/org/a11y/atspi/accessible/root"); }
    // map::at throws on an unknown path, so a mistyped path in a test fails instead of adding an
    // empty node. New nodes are added through `nodes[...]`.
    TabFakeNode& at(const QString& path) { return nodes.at(path); }

private:
    // The pointer stays valid while the node is in the map, as adding other nodes to a std::map
    // does not move it.
    const TabFakeNode* find(const AtspiRef& ref) const {
        if (ref.bus != bus) {
            return nullptr;
        }
        const auto found = nodes.find(ref.path);
        return found == nodes.end() ? nullptr : &found->second;
    }
    std::vector<AtspiRef> descendants(const AtspiRef& root, const std::function<bool(const TabFakeNode&)>& wanted) {
        std::vector<AtspiRef> found;
        // It is a std::function and not `auto` because the lambda calls itself by name.
        std::function<void(const AtspiRef&)> walk = [&](const AtspiRef& at) {
            for (const AtspiRef& child : children(at)) {
                // The result of find is dereferenced unchecked, so a path listed in `children` has
                // to have its own entry in `nodes`. A test that pushes a child therefore adds the
                // node too. Matches come parent first and in child order, and the starting object
                // itself is not tested.
                if (wanted(*find(child))) {
                    found.push_back(child);
                }
                walk(child);
            }
        };
        walk(root);
        return found;
    }
};

// Firefox: two windows; the first has two tabs, each labelling its panel, and the address bar.
RecordedTabTree firefoxTree() {
    // The first window is the active one. Its second tab's panel and document have no states, as a
    // page in the background, and the tab leads to its panel through labelFor. The documents give
    // their address under DocURL, where the Chromium tree uses URI.
    RecordedTabTree tree;
    tree.bus = QStringLiteral(":1.40");
    tree.pid = 4242;
    tree.nodes = {
        {RecordedTabTree::root(), {.role = 75, .name = QStringLiteral("Firefox"), .children = {u"/f1"_s, u"/f2"_s}}},
        {u"/f1"_s, {.role = atspi::roleFrame, .name = QStringLiteral("Example Domain — Mozilla Firefox"),
                 .states = tabActiveShowing, .children = {u"/f1/tabs"_s, u"/f1/urlbar"_s, u"/f1/p1"_s, u"/f1/p2"_s}}},
        {u"/f1/tabs"_s, {.role = 38, .children = {u"/f1/t1"_s, u"/f1/t2"_s}}},
        {u"/f1/t1"_s, {.role = atspi::rolePageTab, .name = QStringLiteral("Example Domain"),
                    .states = tabShowing | tabBit(atspi::stateSelected), .labelFor = {u"/f1/p1"_s}}},
        {u"/f1/t2"_s, {.role = atspi::rolePageTab, .name = QStringLiteral("Other"), .labelFor = {u"/f1/p2"_s}}},
        {u"/f1/urlbar"_s, {.role = 79, .attributes = {{u"id"_s, u"urlbar-input"_s}}, .text = QStringLiteral("typed.example")}},
        {u"/f1/p1"_s, {.role = 56, .children = {u"/f1/p1/doc"_s}}},
        {u"/f1/p1/doc"_s, {.role = atspi::roleDocumentWeb, .name = QStringLiteral("Example Domain"),
                        .document = {{u"DocURL"_s, u"https://www.example.com/a"_s}}}},
        {u"/f1/p2"_s, {.role = 56, .states = 0, .children = {u"/f1/p2/doc"_s}}},
        {u"/f1/p2/doc"_s, {.role = atspi::roleDocumentWeb, .name = QStringLiteral("Other"), .states = 0,
                        .document = {{u"DocURL"_s, u"http://127.0.0.1:8123/other.html"_s}}}},
        {u"/f2"_s, {.role = atspi::roleFrame, .name = QStringLiteral("Second — Mozilla Firefox"), .children = {u"/f2/doc"_s}}},
        {u"/f2/doc"_s, {.role = atspi::roleDocumentWeb, .document = {{u"DocURL"_s, u"file:///tmp/second.html"_s}}}},
    };
    return tree;
}

// Chromium: one window whose tree appears only after the wake; the omnibox popup is a document too.
RecordedTabTree chromiumTree() {
    // The omnibox text has no scheme, unlike the document's URI, so a result shows which of the
    // two it came from.
    RecordedTabTree tree;
    tree.bus = QStringLiteral(":1.77");
    tree.pid = 777;
    tree.sleepsUntilWoken = true;
    tree.nodes = {
        {RecordedTabTree::root(), {.role = 75, .name = QStringLiteral("Chromium"), .children = {u"/c1"_s}}},
        {u"/c1"_s, {.role = atspi::roleFrame, .name = QStringLiteral("Example Domain - Chromium"), .states = tabActiveShowing,
                 .children = {u"/c1/omnibox"_s, u"/c1/popup"_s, u"/c1/doc"_s}}},
        {u"/c1/omnibox"_s, {.role = 79, .attributes = {{u"class"_s, u"OmniboxViewViews"_s}}, .text = QStringLiteral("example.com/a")}},
        {u"/c1/popup"_s, {.role = atspi::roleDocumentWeb, .document = {{u"URI"_s, u"chrome://omnibox-popup.top-chrome/"_s}}}},
        {u"/c1/doc"_s, {.role = atspi::roleDocumentWeb, .document = {{u"URI"_s, u"https://www.example.com/a"_s}}}},
    };
    return tree;
}

// Chromium with no window yet: a test adds its frames under the root.
RecordedTabTree chromiumApplication() {
    RecordedTabTree tree;
    tree.bus = QStringLiteral(":1.77");
    tree.pid = 777;
    tree.nodes[RecordedTabTree::root()] = {.role = 75, .name = QStringLiteral("Chromium")};
    return tree;
}

// `windows` lists the X windows from the top down. `tree` is a function so that a case builds its
// own tree.
struct TopWindowCase {
    const char* name;
    std::function<RecordedTabTree()> tree;
    std::vector<FrontWindow> windows;
    std::optional<QString> address;
};

void expectTopWindowReads(const std::vector<TopWindowCase>& cases) {
    for (const TopWindowCase& c : cases) {
        // Reading changes the tree (wakes, pauses and empty answers are counted), so it is built
        // anew for each case.
        RecordedTabTree tree = c.tree();
        EXPECT_EQ(readTopBrowserTab(tree, c.windows), c.address) << c.name;
    }
}

} // namespace

TEST(AtspiTabReader, DecidesWhichPageIsInFront) {
    const QString example = QStringLiteral("https://www.example.com/a");
    // The first case gives the title of the second window while the first frame is active, and
    // expects the first one's page: the active mark wins over the title.
    const struct {
        QString name;
        std::function<RecordedTabTree()> tree;
        FrontWindow front;
        std::optional<QString> address;
    } cases[] = {
        {u"one active frame"_s, firefoxTree, {4242, QStringLiteral("Second — Mozilla Firefox")}, example},
        {u"no active frame: the one the X title starts"_s,
         [] {
             auto t = firefoxTree();
             // Without the active bit on the first frame none is active, and the title has to
             // decide. "Second" is the start of just one frame's name.
             t.at(u"/f1"_s).states = tabShowing;
             return t;
         },
         {4242, QStringLiteral("Second")}, QStringLiteral("file:///tmp/second.html")},
        {u"no active frame and a title two frames start: none"_s,
         [] {
             auto t = firefoxTree();
             t.at(u"/f1"_s).states = tabShowing;
             t.at(u"/f2"_s).name = QStringLiteral("Example Domain — Mozilla Firefox (2)");
             return t;
         },
         {4242, QStringLiteral("Example Domain")}, std::nullopt},
        {u"two active frames and no title: none"_s,
         [] {
             auto t = firefoxTree();
             t.at(u"/f2"_s).states = tabActiveShowing;
             return t;
         },
         {4242, QString()}, std::nullopt},
        {u"two documents tabShowing: the selected tab's"_s,
         [] {
             auto t = firefoxTree();
             // The second page now shows and has the focus, but the first tab is still the
             // selected one, and its labelFor leads to the first panel. So selection comes before
             // focus.
             t.at(u"/f1/p2/doc"_s).states = tabShowing | tabBit(atspi::stateFocused);
             t.at(u"/f1/p2"_s).states = tabShowing;
             return t;
         },
         {4242, {}}, example},
        {u"two documents and no selected tab: the focused one"_s,
         [] {
             auto t = firefoxTree();
             // Taking the selected bit away leaves no tab to follow, so focus is the next thing to
             // go by.
             t.at(u"/f1/t1"_s).states = tabShowing;
             t.at(u"/f1/p2/doc"_s).states = tabShowing | tabBit(atspi::stateFocused);
             return t;
         },
         {4242, {}}, QStringLiteral("http://127.0.0.1:8123/other.html")},
        {u"two documents, no selected tab, none focused: none"_s,
         [] {
             auto t = firefoxTree();
             t.at(u"/f1/t1"_s).states = tabShowing;
             t.at(u"/f1/p2/doc"_s).states = tabShowing;
             return t;
         },
         {4242, {}}, std::nullopt},
        {u"Chromium: woken, its popup left out"_s, chromiumTree, {777, {}}, example},
        {u"Chromium: only the browser's own page"_s, [] {
             auto t = chromiumTree();
             // What is left is the popup's own page and the omnibox. The omnibox still holds an
             // address, but the expected answer is none, so it does not stand in here.
             t.at(u"/c1"_s).children = {u"/c1/omnibox"_s, u"/c1/popup"_s};
             return t;
         },
         {777, {}}, std::nullopt},
        {u"a pid with no application on the bus"_s, firefoxTree, {5, {}}, std::nullopt},
    };
    for (const auto& c : cases) {
        RecordedTabTree tree = c.tree();
        EXPECT_EQ(readFrontTab(tree, c.front), c.address) << qPrintable(c.name);
    }
}

TEST(AtspiTabReader, NeverReadsAPrivateWindow) {
    RecordedTabTree firefox = firefoxTree();
    // The indicator sits deep in the window, under the tab bar, so the mark has to be looked for
    // among all descendants and not just the frame's children. It is known by its class attribute;
    // the frame's name says nothing of it.
    firefox.at(u"/f1/tabs"_s).children.push_back(u"/f1/private"_s);
    firefox.nodes[u"/f1/private"_s] = {.role = 27, .attributes = {{u"class"_s, u"private-browsing-indicator-icon"_s}}};
    EXPECT_EQ(readFrontTab(firefox, {4242, {}}), std::nullopt);

    // Chromium's X title leaves the mark out: the frame's name has it.
    RecordedTabTree chromium = chromiumTree();
    chromium.at(u"/c1"_s).name = QStringLiteral("Example Domain - Chromium (Incognito)");
    EXPECT_EQ(readFrontTab(chromium, {777, QStringLiteral("Example Domain - Chromium")}), std::nullopt);
    // With the active bit gone the frame is found by title, as its name starts with the X title.
    // The mark in the frame's name has to be seen on this way too.
    chromium.at(u"/c1"_s).states = tabShowing; // nor through the title fallback
    EXPECT_EQ(readFrontTab(chromium, {777, QStringLiteral("Example Domain - Chromium")}), std::nullopt);
}

TEST(AtspiTabReader, AsksAgainWhileTheFirstAnswersAreEmpty) {
    RecordedTabTree chromium = chromiumTree();
    // The first three document answers are empty, and the real one comes after them. The reader
    // has to pause and ask again rather than take an empty answer as final.
    chromium.emptyDocumentAnswers = 3;
    EXPECT_EQ(readFrontTab(chromium, {777, {}}), QStringLiteral("https://www.example.com/a"));
    // The application is woken once, not again with each new attempt.
    EXPECT_EQ(chromium.wakes, 1);
    EXPECT_LT(chromium.pausesLeft, 20);

    // Out of time: the address bar is the last resort.
    RecordedTabTree late = chromiumTree();
    late.emptyDocumentAnswers = 1000;
    // A thousand empty answers cannot run out within two pauses, so the document never tells. The
    // result then comes from the omnibox, without a scheme.
    late.pausesLeft = 2;
    EXPECT_EQ(readFrontTab(late, {777, {}}), QStringLiteral("example.com/a"));

    RecordedTabTree bare = chromiumTree();
    bare.emptyDocumentAnswers = 1000;
    bare.pausesLeft = 2;
    // Without the omnibox there is no last resort, so the answer is none.
    bare.at(u"/c1"_s).children = {u"/c1/doc"_s};
    EXPECT_EQ(readFrontTab(bare, {777, {}}), std::nullopt);
}

// Settings is in front when its read button is pressed: the topmost browser window below it is read,
// windows that are no browser's passed over, and a private window on top hides the ones below.
TEST(AtspiTabReader, ReadsTheTopmostBrowserWindowWhateverIsInFront) {
    // While another program is in front no browser frame is marked active, so these trees leave
    // the bit out and the windows are matched by title.
    const auto inactive = [] {
        auto t = firefoxTree();
        t.at(u"/f1"_s).states = tabShowing;
        return t;
    };
    const FrontWindow first{4242, QStringLiteral("Example Domain — Mozilla Firefox")};
    const FrontWindow second{4242, QStringLiteral("Second — Mozilla Firefox")};
    // Process 1 has an application on the bus, process 99 has none. Both have to be passed over
    // without ending the search.
    const FrontWindow terminal{1, QStringLiteral("xterm")}, unknown{99, QStringLiteral("Editor")};
    expectTopWindowReads({
        {"the browser's top window under others", inactive, {terminal, unknown, first, second},
         QStringLiteral("https://www.example.com/a")},
        {"its other window on top", inactive, {second, terminal, first}, QStringLiteral("file:///tmp/second.html")},
        {"no browser window", inactive, {terminal, unknown}, std::nullopt},
        {"a private window on top: none, not the one below",
         [&] {
             // The indicator is in the second window, which is the topmost of the browser's. The
             // first window below it could be read, but giving its page would report a window the
             // user does not see on top.
             auto t = inactive();
             t.at(u"/f2"_s).children.push_back(u"/f2/private"_s);
             t.nodes[u"/f2/private"_s] = {.role = 27, .attributes = {{u"class"_s, u"private-browsing-indicator-icon"_s}}};
             return t;
         },
         {terminal, second, first}, std::nullopt},
        {"Chromium: woken first", [] {
             // The frame is not marked active, and it is asleep as well, so the case needs both
             // the wake and the match by title.
             auto t = chromiumTree();
             t.at(u"/c1"_s).states = tabShowing;
             return t;
         },
         {terminal, {777, QStringLiteral("Example Domain - Chromium")}}, QStringLiteral("https://www.example.com/a")},
    });
}

// Two windows of the browser under one title (or a title the other's starts, as a private window's
// does): the topmost is told by where it lies, or by the private window's mark in its X title.
// Windows still alike are read only when they show the same page and none is private.
TEST(AtspiTabReader, TellsWindowsOfOneTitleApartByTheirPlace) {
    const QString title = QStringLiteral("Example Domain — Mozilla Firefox");
    // It starts with `title`, so a match by the start of the name finds both frames and cannot
    // decide alone.
    const QString privateTitle = title + QStringLiteral(" Private Browsing");
    const QRect left(0, 0, 800, 600), right(400, 300, 800, 600);
    const QString example = QStringLiteral("https://www.example.com/a"), second = QStringLiteral("file:///tmp/second.html");
    // The frames tell where they lie a little off the X windows' places (decorations).
    const auto twoWindows = [=](const QString& secondName, const QRect& secondPlace, const QString& secondPage,
                                bool secondPrivate) {
        // The inner function runs after twoWindows has returned, so it captures by copy; a
        // reference to the parameters would be dangling by then.
        return [=] {
            auto t = firefoxTree();
            t.at(u"/f1"_s).states = tabShowing;
            // Moves the top edge alone: `left`, at 0,0 with size 800x600, becomes 0,24 with size
            // 800x576. An exact comparison with the X window's place would fail, so the match has
            // to allow for a small difference.
            t.at(u"/f1"_s).extents = left.adjusted(0, 24, 0, 0);
            t.at(u"/f2"_s).name = secondName;
            t.at(u"/f2"_s).extents = secondPlace.adjusted(0, 24, 0, 0);
            t.at(u"/f2/doc"_s).document = {{u"DocURL"_s, secondPage}};
            if (secondPrivate) {
                // The indicator is added to the second frame in addition to its title, so that
                // frame is private by two signs here.
                t.at(u"/f2"_s).children.push_back(u"/f2/private"_s);
                t.nodes[u"/f2/private"_s] = {.role = 27, .attributes = {{u"class"_s, u"private-browsing-indicator-icon"_s}}};
            }
            return t;
        };
    };
    // The terminal covers the whole screen and lies on top, yet its place must not matter, as it
    // is no browser's window.
    const FrontWindow terminal{1, QStringLiteral("xterm"), QRect(0, 0, 1920, 1080)};
    // In the first case the top X window is at 400,300 and the frames report 0,24 and 400,324, so
    // the second frame is the nearer one. Where the places are alike or unknown, both frames stay
    // possible, and one shared page is needed for an answer. A private frame among the possible
    // ones turns the answer into none, even with the same page.
    expectTopWindowReads({
        {"one title, the top window on the right", twoWindows(title, right, second, false),
         {terminal, {4242, title, right}, {4242, title, left}}, second},
        {"one title, the top window on the left", twoWindows(title, right, second, false),
         {terminal, {4242, title, left}, {4242, title, right}}, example},
        {"one title, one place, one page", twoWindows(title, left, example, false),
         {terminal, {4242, title, left}, {4242, title, left}}, example},
        {"one title, one place, two pages: none", twoWindows(title, left, second, false),
         {terminal, {4242, title, left}, {4242, title, left}}, std::nullopt},
        {"the X place unknown: as one place", twoWindows(title, right, example, false),
         {terminal, {4242, title, {}}, {4242, title, {}}}, example},
        {"a normal window above a private one of the same page", twoWindows(privateTitle, right, example, true),
         {terminal, {4242, title, left}, {4242, privateTitle, right}}, example},
        {"the private window on top: none", twoWindows(privateTitle, right, example, true),
         {terminal, {4242, privateTitle, right}, {4242, title, left}}, std::nullopt},
        {"a normal window above a private one in the same place: the private one's X title has its mark",
         twoWindows(privateTitle, left, second, true), {terminal, {4242, title, left}, {4242, privateTitle, left}},
         example},
        {"Chromium's incognito frame in the same place, its X title without the mark: none",
         twoWindows(title + QStringLiteral(" (Incognito)"), left, example, false),
         {terminal, {4242, title, left}, {4242, title, left}}, std::nullopt},
    });
}

// A private window is given up on at once, not asked again until the read's time is out.
TEST(AtspiTabReader, GivesUpOnAPrivateWindowAtOnce) {
    RecordedTabTree firefox = firefoxTree();
    firefox.at(u"/f1/tabs"_s).children.push_back(u"/f1/private"_s);
    firefox.nodes[u"/f1/private"_s] = {.role = 27, .attributes = {{u"class"_s, u"private-browsing-indicator-icon"_s}}};
    EXPECT_EQ(readFrontTab(firefox, {4242, {}}), std::nullopt);
    // The count is untouched, so the reader did not pause once. An empty answer for a private
    // window must not be taken for one that is still to come, as it would be asked for until the
    // time ran out.
    EXPECT_EQ(firefox.pausesLeft, 20);
}

// Maximised windows lie on one another: the topmost of one title is the one whose document shows (a
// covered window's does not), whatever page the covered ones show, and any doubt that involves a
// private frame gives nothing.
TEST(AtspiTabReader, TellsMaximisedWindowsApartByWhatShows) {
    const QRect full(0, 0, 1920, 1080);
    const QString title = QStringLiteral("Example Domain - Chromium");
    const QString example = QStringLiteral("https://www.example.com/a"), second = QStringLiteral("http://127.0.0.5/");
    // A null `extents` stands for the full screen, so the cases need to give a place just where it
    // differs.
    struct Window {
        QString name;
        QString page;
        bool showing;
        QRect extents;
    };
    // One frame per window, on the X window's place unless told otherwise.
    const auto browser = [=](std::vector<Window> windows) {
        // Both the builder and the function it returns capture by copy, as the cases call the
        // returned one later, when the vector passed in is gone.
        return [=] {
            RecordedTabTree t = chromiumApplication();
            for (size_t i = 0; i < windows.size(); ++i) {
                const QString frame = QStringLiteral("/w%1").arg(i), document = frame + QStringLiteral("/doc");
                // The frames get the paths /w0, /w1 and so on, each with one document below it,
                // and they are listed in the order given. That order is not the stacking order: a
                // case puts the top window at different positions.
                t.at(RecordedTabTree::root()).children.push_back(frame);
                t.nodes[frame] = {.role = atspi::roleFrame, .name = windows[i].name, .states = tabShowing,
                                  .children = {document},
                                  .extents = windows[i].extents.isNull() ? full : windows[i].extents};
                // A covered window's document has no states at all, while its frame still shows.
                // The document is therefore what tells covered windows apart.
                t.nodes[document] = {.role = atspi::roleDocumentWeb, .states = windows[i].showing ? tabShowing : 0,
                                     .document = {{u"URI"_s, windows[i].page}}};
            }
            // A few pauses are allowed, so a read that gets no clear answer comes to an end.
            t.pausesLeft = 5;
            return t;
        };
    };
    const QString incognito = title + QStringLiteral(" (Incognito)");
    // One pixel smaller each way than the X window. The normal frames so fit the place exactly and
    // the private one nearly, and the reader must not drop the private one for that.
    const QRect incognitoPlace(0, 0, 1919, 1079);
    // `top` is used for each of the browser's windows, so title and place are the same for all of
    // them. The incognito window's X title has no mark either, which leaves the frames as the one
    // source that can tell.
    const FrontWindow terminal{1, QStringLiteral("xterm"), full}, top{777, title, full};
    expectTopWindowReads({
        {"two windows of one page", browser({{title, example, false, {}}, {title, example, true, {}}}),
         {terminal, top, top}, example},
        {"two pages of one title: the one that shows", browser({{title, second, true, {}}, {title, example, false, {}}}),
         {terminal, top, top}, second},
        {"a private window below a normal one", browser({{incognito, second, false, incognitoPlace}, {title, example, true, {}}}),
         {terminal, top, top}, example},
        {"a private window on top, the normal ones at the X place",
         browser({{title, example, false, {}}, {incognito, second, true, incognitoPlace}, {title, example, false, {}}}),
         {terminal, top, top, top}, std::nullopt},
        {"a private window on top while a covered one still says it shows",
         browser({{title, example, true, {}}, {incognito, second, true, incognitoPlace}}), {terminal, top, top},
         std::nullopt},
        {"none shows", browser({{title, example, false, {}}, {title, second, false, {}}}), {top, top}, std::nullopt},
    });
}

// Chromium's windows on one place all say their documents show: the frame it marked active when the
// window was last in front tells them apart. A noted frame that no longer bears the window's title
// is another window's now, and tells nothing.
TEST(AtspiTabReader, TellsWindowsOnOnePlaceApartByTheFrameNotedInFront) {
    const QRect full(0, 0, 1920, 1080);
    const QString title = QStringLiteral("alpha - Chromium"), incognito = title + QStringLiteral(" (Incognito)");
    const QString third = QStringLiteral("http://127.0.0.3/alpha.html"), fifth = QStringLiteral("http://127.0.0.5/alpha.html");
    // Three windows at one place, every document showing: /w0 on `third`, /w1 on `fifth`, /w2 incognito.
    const auto browser = [=](QString secondName) {
        return [=] {
            RecordedTabTree t = chromiumApplication();
            // The second and the incognito window have the same page, so an answer of `fifth` is
            // right for /w1 alone and would not show a mix-up with /w2; the case that notes /w2
            // covers that by expecting none.
            const std::pair<QString, QString> windows[] = {{title, third}, {secondName, fifth}, {incognito, fifth}};
            for (size_t i = 0; i < std::size(windows); ++i) {
                const QString frame = QStringLiteral("/w%1").arg(i), document = frame + QStringLiteral("/doc");
                t.at(RecordedTabTree::root()).children.push_back(frame);
                t.nodes[frame] = {.role = atspi::roleFrame, .name = windows[i].first, .states = tabShowing,
                                  .children = {document}, .extents = full};
                t.nodes[document] = {.role = atspi::roleDocumentWeb, .states = tabShowing,
                                     .document = {{u"URI"_s, windows[i].second}}};
            }
            return t;
        };
    };
    const auto noted = [&](const QString& frame) {
        FrontWindow window{777, title, full};
        // An empty path leaves `frame` unset, which is the case of a window that was never noted.
        if (!frame.isEmpty()) {
            // The bus name has to be the one chromiumApplication sets, or the reference would
            // belong to another application.
            window.frame = AtspiRef{QStringLiteral(":1.77"), frame};
        }
        return window;
    };
    const FrontWindow terminal{1, QStringLiteral("xterm"), full};
    // One X window of the browser is listed against three frames, so counting windows does not
    // help. The last two cases have a noted frame that no longer fits, and they fall back to none
    // instead of trusting it.
    expectTopWindowReads({
        {"nothing noted: the pages differ and one is private", browser(title), {terminal, noted({})}, std::nullopt},
        {"the first window noted", browser(title), {terminal, noted(u"/w0"_s)}, third},
        {"the second window noted", browser(title), {terminal, noted(u"/w1"_s)}, fifth},
        {"the incognito window noted: none", browser(title), {terminal, noted(u"/w2"_s)}, std::nullopt},
        {"a noted frame of another title now", browser(QStringLiteral("beta - Chromium")),
         {terminal, noted(u"/w1"_s)}, std::nullopt},
        {"a noted frame the application no longer has", browser(title), {terminal, noted(u"/w9"_s)}, std::nullopt},
    });
}

// Chromium's windows on one place, none noted: a window covered since accessibility came on has a
// document without an address (it is built only once the window shows), and never tells while covered.
// The windows' site is read at once when they all show one site, the covered ones' from their address
// bars (which leave the scheme out), and the document's address is given; otherwise none, at once too.
TEST(AtspiTabReader, WindowsOnOnePlaceGiveTheirSiteAtOnceWhenTheyAllShowIt) {
    const QRect full(0, 0, 1920, 1080);
    const QString title = QStringLiteral("alpha - Chromium");
    struct Window {
        QString page; // empty: covered, its document tells no address
        QString bar;
    };
    const auto browser = [=](std::vector<Window> windows) {
        return [=] {
            RecordedTabTree t = chromiumApplication();
            for (size_t i = 0; i < windows.size(); ++i) {
                const QString frame = QStringLiteral("/w%1").arg(i);
                t.at(RecordedTabTree::root()).children.push_back(frame);
                // No states are given, so frame and document both show, and the showing state
                // tells nothing here.
                t.nodes[frame] = {.role = atspi::roleFrame, .name = title, .children = {frame + u"/omnibox"_s, frame + u"/doc"_s},
                                  .extents = full};
                // Its class attribute is what marks this node as the address bar, as in
                // chromiumTree.
                t.nodes[frame + u"/omnibox"_s] = {.role = 79, .attributes = {{u"class"_s, u"OmniboxViewViews"_s}},
                                                  .text = windows[i].bar};
                t.nodes[frame + u"/doc"_s] = {.role = atspi::roleDocumentWeb,
                                              .document = {{u"URI"_s, windows[i].page}}};
            }
            // Set high so that an unchanged value proves the read did not wait; a reader that
            // waited for the covered documents would lower it.
            t.pausesLeft = 1000;
            return t;
        };
    };
    const QString alpha = QStringLiteral("http://127.0.0.3:8080/alpha.html");
    const FrontWindow terminal{1, QStringLiteral("xterm"), full}, top{777, title, full};
    // These cases have their own loop instead of expectTopWindowReads, because the pauses are
    // checked on the tree after the read.
    const struct {
        const char* name;
        std::function<RecordedTabTree()> tree;
        std::vector<FrontWindow> windows;
        std::optional<QString> address;
    } cases[] = {
        {"two windows, the covered one on the same page", browser({{{}, u"127.0.0.3:8080/alpha.html"_s}, {alpha, u"127.0.0.3:8080/alpha.html"_s}}),
         {terminal, top, top}, alpha},
        {"three windows, two covered", browser({{{}, u"127.0.0.3:8080/alpha.html"_s}, {alpha, u"x"_s}, {{}, u"127.0.0.3/beta"_s}}),
         {terminal, top, top, top}, alpha},
        {"another page of the same site", browser({{alpha, u"127.0.0.3:8080/alpha.html"_s}, {{}, u"127.0.0.3:8080/beta.html"_s}}),
         {terminal, top, top}, alpha},
        {"a covered window on another site", browser({{{}, u"127.0.0.5:8080/alpha.html"_s}, {alpha, u"127.0.0.3:8080/alpha.html"_s}}),
         {terminal, top, top}, std::nullopt},
        {"two pages of one title, both told", browser({{u"http://127.0.0.5/alpha.html"_s, u"127.0.0.5/alpha.html"_s}, {alpha, u""_s}}),
         {terminal, top, top}, std::nullopt},
    };
    for (const auto& c : cases) {
        RecordedTabTree tree = c.tree();
        EXPECT_EQ(readTopBrowserTab(tree, c.windows), c.address) << c.name;
        // This holds for the cases without an answer too: windows on different sites are given up
        // on without a pause.
        EXPECT_EQ(tree.pausesLeft, 1000) << c.name << ": at once";
    }

    // None has told yet (just woken): the read waits for one.
    RecordedTabTree waking = browser({{{}, u"127.0.0.3:8080/alpha.html"_s}, {alpha, u"127.0.0.3:8080/alpha.html"_s}})();
    // The first six document answers are empty, so even the window in front tells nothing at
    // first. The bars alone agree on the site, but the reader has to wait for a document, since
    // its full address is what is given.
    waking.emptyDocumentAnswers = 6;
    EXPECT_EQ(readTopBrowserTab(waking, {terminal, top, top}), alpha);
    EXPECT_LT(waking.pausesLeft, 1000);
}

// The frame noted for the window in front is the one its browser marks active, and only while that
// frame bears the window's title (the browser marks it a moment after the window comes to the front).
TEST(AtspiTabReader, TheFrameOfTheWindowInFrontIsTheActiveOneOfItsTitle) {
    const QString title = QStringLiteral("alpha - Chromium");
    // A frame is given by its name and whether it is active. They have no documents, as
    // activeFrameOf is asked for a frame and not for a page.
    const auto tree = [=](std::vector<std::pair<QString, bool>> frames, bool sleepsUntilWoken = false) {
        RecordedTabTree t = chromiumApplication();
        // In a sleeping tree the active bit is hidden, so the case that uses this gets its frame
        // only if the reader wakes the application first.
        t.sleepsUntilWoken = sleepsUntilWoken;
        for (size_t i = 0; i < frames.size(); ++i) {
            const QString frame = QStringLiteral("/w%1").arg(i);
            t.at(RecordedTabTree::root()).children.push_back(frame);
            // A frame that is not active still shows, so showing alone must not be enough to be
            // noted.
            t.nodes[frame] = {.role = atspi::roleFrame, .name = frames[i].first,
                              .states = frames[i].second ? tabActiveShowing : tabShowing};
        }
        return t;
    };
    // Two frames share the title in the first case, and the active one is second, so taking the
    // first match would give /w0 and fail.
    const AtspiRef second{QStringLiteral(":1.77"), QStringLiteral("/w1")};
    const struct {
        const char* name;
        RecordedTabTree tree;
        FrontWindow front;
        std::optional<AtspiRef> frame;
    } cases[] = {
        {"the active frame of the title", tree({{title, false}, {title, true}}), {777, title}, second},
        {"a browser that marks its frame only once woken", tree({{title, false}, {title, true}}, true), {777, title}, second},
        {"an incognito frame: its X title leaves the mark out", tree({{title, false}, {title + u" (Incognito)"_s, true}}),
         {777, title}, second},
        {"none active yet", tree({{title, false}, {title, false}}), {777, title}, std::nullopt},
        {"the previous window still active", tree({{title, false}, {u"beta - Chromium"_s, true}}), {777, title}, std::nullopt},
        {"two active", tree({{title, true}, {title, true}}), {777, title}, std::nullopt},
        {"another process", tree({{title, true}}), {778, title}, std::nullopt},
        {"no title", tree({{title, true}}), {777, QString()}, std::nullopt},
    };
    // The case is copied because `cases` is const, while reading a tree calls methods that change
    // it, such as wake().
    for (auto c : cases) {
        EXPECT_EQ(activeFrameOf(c.tree, c.front), c.frame) << c.name;
    }
}
