#include "DesignSystem/Components/AddPill.hpp"
#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/FieldBacking.hpp"
#include "DesignSystem/Components/InspectorButton.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "DesignSystem/Components/SheetButton.hpp"
#include "DesignSystem/Components/StyledButton.hpp"
#include "DesignSystem/Components/SwitchToggle.hpp"
#include "DesignSystem/Components/WindowCloseButton.hpp"
#include "DesignSystem/DesignButton.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace focus_ring_tests {

// A key pressed and released on whatever has the keyboard focus, as the window system delivers it.
void press(int key) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    if (QPointer<QWidget> still = QApplication::focusWidget()) {
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(still, &up);
    }
}

// A left click on `widget` as the application sees it: the press, then the focus a click gives.
void click(QWidget* widget) {
    const QPointF centre = QRectF(widget->rect()).center();
    QMouseEvent down(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &down);
    widget->setFocus(Qt::MouseFocusReason);
    QMouseEvent up(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(widget, &up);
}

// A press on the window's background.
void pressBackground(QWidget& window) {
    QMouseEvent background(QEvent::MouseButtonPress, QPointF(2, 2), window.mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &background);
}

void activate(QWidget& window) {
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(test::spinUntil([&] { return QApplication::activeWindow() == &window; }, 5000));
}

// Tabs forward until `target` has the focus.
void tabTo(QWidget* target) {
    for (int presses = 0; presses < 30 && QApplication::focusWidget() != target; ++presses) {
        ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Tab));
    }
    ASSERT_EQ(QApplication::focusWidget(), target);
}

// The share of the pixels one and a half points outside `body` (window coordinates), along the
// straight part of its four sides, that differ between the two images: where the ring is drawn.
double ringBandChange(const QImage& before, const QImage& after, const QRect& body, int radius) {
    int points = 0;
    int changed = 0;
    const auto sample = [&](int x, int y) {
        if (!before.rect().contains(x, y)) {
            return;
        }
        ++points;
        const QColor a = before.pixelColor(x, y);
        const QColor b = after.pixelColor(x, y);
        const int difference =
            std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        changed += difference > 60 ? 1 : 0;
    };
    const int straight = radius + 3;
    for (int x = body.left() + straight; x <= body.right() - straight; ++x) {
        sample(x, body.top() - 2);
        sample(x, body.bottom() + 2);
    }
    for (int y = body.top() + straight; y <= body.bottom() - straight; ++y) {
        sample(body.left() - 2, y);
        sample(body.right() + 2, y);
    }
    return points == 0 ? 0.0 : double(changed) / points;
}

QRect bodyIn(QWidget& window, QWidget* control, QMargins inset) {
    return QRect(control->mapTo(&window, QPoint(0, 0)), control->size()).marginsRemoved(inset);
}

struct Kind {
    const char* name;
    // Makes the control in `parent`; answers the widget whose body the ring goes around and the one
    // that takes the focus.
    std::function<std::pair<QWidget*, QWidget*>(QWidget* parent)> make;
    QMargins bodyInset;
    int radius;
    bool overlay; // false: the control draws its own ring inside itself, and nothing comes outside
};

} // namespace focus_ring_tests

using namespace focus_ring_tests;

// Each kind of control reached with Tab has the ring drawn just outside its body; a control that
// draws its own ring gets no second one around it.
TEST(FocusRing, EachKindOfControlReachedWithTabShowsItsRing) {
    FocusRing::install();
    const int bezel = DesignButton::bezelInset;
    const std::vector<Kind> kinds = {
        {"prominent button",
         [](QWidget* p) { QWidget* w = new PrimaryButton(QStringLiteral("Create"), true, {}, p); return std::pair{w, w}; },
         QMargins(bezel, bezel, bezel, bezel), 8, true},
        {"bordered button",
         [](QWidget* p) { QWidget* w = new SecondaryButton(QStringLiteral("Cancel"), true, {}, p); return std::pair{w, w}; },
         QMargins(bezel, bezel, bezel, bezel), 8, true},
        {"form button",
         [](QWidget* p) { QWidget* w = new InspectorButton(QStringLiteral("Choose"), p); return std::pair{w, w}; }, {}, 8,
         true},
        {"sheet button",
         [](QWidget* p) {
             QWidget* w = new SheetButton(QStringLiteral("Create"), SheetButton::Style::primary, p);
             return std::pair{w, w};
         },
         {}, 8, true},
        {"dropdown face",
         [](QWidget* p) {
             auto* w = new DropdownChrome(p);
             w->setTitle(QStringLiteral("Toggle"), false);
             return std::pair<QWidget*, QWidget*>{w, w};
         },
         {}, 8, true},
        {"field",
         [](QWidget* p) {
             QLineEdit* edit = FieldBacking::plainLineEdit(12, false, QStringLiteral("Name"));
             auto* backing = new FieldBacking(edit, 8, QMargins(8, 6, 8, 6), p);
             return std::pair<QWidget*, QWidget*>{backing, edit};
         },
         {}, 8, true},
        {"search field",
         [](QWidget* p) {
             auto* field = new SearchField(QStringLiteral("Search"), p);
             return std::pair<QWidget*, QWidget*>{field, field->lineEdit()};
         },
         {}, 8, true},
        {"add pill",
         [](QWidget* p) { QWidget* w = new AddPill(QStringLiteral("Add"), p); return std::pair{w, w}; }, {}, 12, true}, // a capsule: round ends, straight sides
        {"plain line edit",
         [](QWidget* p) { QWidget* w = new QLineEdit(p); return std::pair{w, w}; }, {}, 6, true},
        {"first-run forward button",
         [](QWidget* p) { QWidget* w = new StyledButton(u"次へ"_s, ButtonLook::primaryGlass(), {}, p); return std::pair{w, w}; },
         {}, 10, true},
        {"first-run back button",
         [](QWidget* p) { QWidget* w = new StyledButton(u"戻る"_s, ButtonLook::ghost(), {}, p); return std::pair{w, w}; },
         {}, 8, true},
        {"close button",
         [](QWidget* p) { QWidget* w = new WindowCloseButton(p); return std::pair{w, w}; }, {}, 7, true}, // round: sampled at the middle of each side
        {"button on a dark surface",
         [](QWidget* p) {
             // The rail's black around the control, wide enough for the ring.
             auto* surface = new QWidget(p);
             surface->setAutoFillBackground(true);
             QPalette dark = surface->palette();
             dark.setColor(QPalette::Window, LurelColors::railBlack);
             surface->setPalette(dark);
             auto* inner = new QVBoxLayout(surface);
             inner->setContentsMargins(8, 8, 8, 8);
             auto* w = new StyledButton(u"Hide"_s, ButtonLook::ghost(), {}, surface);
             FocusRing::setOnDarkSurface(w);
             inner->addWidget(w);
             return std::pair<QWidget*, QWidget*>{w, w};
         },
         {}, 8, true},
        {"switch",
         [](QWidget* p) {
             QWidget* w = new SwitchToggle(false, QStringLiteral("On"), QStringLiteral("Off"), Qt::green, p);
             return std::pair{w, w};
         },
         {}, 10, false},
    };

    QWidget window;
    window.resize(360, 900);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);
    auto* start = new QLineEdit(&window);
    layout->addWidget(start);
    std::vector<std::pair<QWidget*, QWidget*>> made;
    for (const Kind& kind : kinds) {
        made.push_back(kind.make(&window));
        QWidget* placed = made.back().first; // or what it sits on
        while (placed->parentWidget() != &window) {
            placed = placed->parentWidget();
        }
        layout->addWidget(placed, 0, Qt::AlignLeft);
    }
    ASSERT_NO_FATAL_FAILURE(activate(window));

    for (size_t index = 0; index < kinds.size(); ++index) {
        SCOPED_TRACE(kinds[index].name);
        const auto [control, focused] = made[index];
        start->setFocus(Qt::TabFocusReason);
        const QImage before = window.grab().toImage();
        ASSERT_NO_FATAL_FAILURE(tabTo(focused));
        ASSERT_TRUE(FocusRing::keyboardInUse());
        const QImage after = window.grab().toImage();
        const QRect shown = QRect(control->mapTo(&window, QPoint(0, 0)), control->size()).adjusted(-8, -8, 8, 8);
        const QString name = QString::fromLatin1(kinds[index].name).replace(QLatin1Char(' '), QLatin1Char('-'));
        before.copy(shown).save(test::artifactsDir() + u"/focus-ring-kind-"_s + name + u"-before.png"_s);
        after.copy(shown).save(test::artifactsDir() + u"/focus-ring-kind-"_s + name + u"-after.png"_s);
        const double change = ringBandChange(before, after, bodyIn(window, control, kinds[index].bodyInset),
                                             kinds[index].radius);
        if (kinds[index].overlay) {
            EXPECT_GT(change, 0.9) << "the ring runs all round the body";
        } else {
            EXPECT_EQ(change, 0.0) << "no second ring outside a control that draws its own";
        }
    }
}

// A click gives the focus without a ring; the next key brings it. The ring is no element a screen
// reader would find, and clicks go through it to the control.
TEST(FocusRing, AClickedControlShowsNoRingUntilTheKeyboardIsUsed) {
    FocusRing::install();
    QWidget window;
    window.resize(320, 200);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(16, 16, 16, 16);
    QLineEdit* edit = FieldBacking::plainLineEdit(12, false, QStringLiteral("Name"));
    auto* field = new FieldBacking(edit, 8, QMargins(8, 6, 8, 6), &window);
    layout->addWidget(field);
    auto* face = new DropdownChrome(&window);
    face->setTitle(QStringLiteral("Toggle"), false);
    layout->addWidget(face, 0, Qt::AlignLeft);
    ASSERT_NO_FATAL_FAILURE(activate(window));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&window);
    const int elements = accessible->childCount();
    // The pointer is what was used last, whatever came before.
    pressBackground(window);
    ASSERT_FALSE(FocusRing::keyboardInUse());

    const QImage before = window.grab().toImage();
    click(edit);
    ASSERT_EQ(QApplication::focusWidget(), edit);
    EXPECT_FALSE(FocusRing::keyboardInUse());
    EXPECT_EQ(ringBandChange(before, window.grab().toImage(), bodyIn(window, field, {}), 8), 0.0)
        << "a clicked field has no ring";
    click(face);
    ASSERT_EQ(QApplication::focusWidget(), face);
    EXPECT_EQ(ringBandChange(before, window.grab().toImage(), bodyIn(window, face, {}), 8), 0.0)
        << "a clicked dropdown has no ring";

    ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Backtab));
    ASSERT_EQ(QApplication::focusWidget(), edit);
    EXPECT_GT(ringBandChange(before, window.grab().toImage(), bodyIn(window, field, {}), 8), 0.9)
        << "the keyboard brings the ring";
    EXPECT_EQ(accessible->childCount(), elements) << "the ring adds no element for a reader";

    ASSERT_NO_FATAL_FAILURE(tabTo(face));
    QWidget* hit = window.childAt(face->mapTo(&window, face->rect().center()));
    EXPECT_EQ(hit, face) << "the ring over the control lets the click through";
}

// A control below a scroll area's fold that Tab reaches is scrolled into view with its ring (the
// last row's add pill under a long list of items).
TEST(FocusRing, AControlScrolledIntoViewByTabShowsItsRing) {
    FocusRing::install();
    QWidget window;
    window.resize(320, 240);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* area = new QScrollArea(&window);
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    auto* start = new QLineEdit(content);
    column->addWidget(start);
    column->addSpacing(600);
    auto* pill = new AddPill(u"Add"_s, content);
    column->addWidget(pill, 0, Qt::AlignLeft);
    area->setWidget(content);
    layout->addWidget(area);
    ASSERT_NO_FATAL_FAILURE(activate(window));

    start->setFocus(Qt::TabFocusReason);
    ASSERT_NO_FATAL_FAILURE(tabTo(pill));
    ASSERT_GT(area->verticalScrollBar()->value(), 0) << "the pill was scrolled into view";
    const QImage ringed = window.grab().toImage();
    // The same view with the pointer used last: no ring.
    pressBackground(window);
    const QImage plain = window.grab().toImage();
    const QRect body = bodyIn(window, pill, {});
    ringed.copy(body.adjusted(-8, -8, 8, 8)).save(test::artifactsDir() + u"/focus-ring-scrolled-into-view.png"_s);
    EXPECT_GT(ringBandChange(plain, ringed, body, 12), 0.9) << "the ring runs all round the pill";
}
