#include "SettingsWindowFixture.hpp"

#include "Data/Stores/MenusController.hpp"
#include "DesignSystem/LurelDimensions.hpp"
#include "Features/LurelRing/Panel/FloatingLurelPanel.hpp"
#include "Features/Settings/Panes/AppearancePane.hpp"
#include "Features/Settings/Panes/AppearancePreviewController.hpp"
#include "Features/Settings/Panes/AppearancePreviewPlacement.hpp"
#include "Features/Settings/SettingsWindow.hpp"
#include "Platform/Fake/FakeScreenLayout.hpp"
#include "Features/Settings/Sidebar/SettingsSidebar.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"

#include <QAbstractScrollArea>
#include <QGraphicsEffect>
#include <QApplication>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollArea>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace minimum_size {

// Keeps every text a painter draws, as the widgets laid it out (elided ones end in "…").
class TextRecorder final : public QPaintEngine {
public:
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
    Type type() const override { return QPaintEngine::User; }

    QStringList texts;
};

class TextDevice final : public QPaintDevice {
public:
    explicit TextDevice(QSize size) : m_size(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QStringList texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        const int dpi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return m_size.width() * 254 / (10 * dpi);
        case PdmHeightMM: return m_size.height() * 254 / (10 * dpi);
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return dpi;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    mutable TextRecorder m_engine;
};

// Every text the window draws now. The painter scales a hair so that the widgets paint straight
// into it, not into a pixmap first.
QStringList drawnTexts(QWidget& window) {
    TextDevice device(window.size() * 2);
    QPainter painter(&device);
    painter.scale(1.0001, 1.0001);
    window.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    return device.texts();
}

QStringList elided(const QStringList& texts) {
    QStringList out;
    for (const QString& text : texts) {
        if (text.contains(u'…')) {
            out << text;
        }
    }
    out.removeDuplicates();
    return out;
}

QString describe(const QWidget* widget) {
    QString name = widget->objectName();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        name += u" \""_s + label->text() + u'"';
    }
    return QString::fromLatin1(widget->metaObject()->className()) + u' ' + name;
}

// The widgets on show that are cut: a part of them lies past their parent's left or right edge
// (content wider than its scroll area is cut too: nothing here scrolls sideways), or a one-line
// label is narrower than its text and does not shorten it.
QStringList cutWidgets(QWidget& window) {
    QStringList cut;
    const std::function<void(QWidget*)> walk = [&](QWidget* parent) {
        for (QObject* child : parent->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget == nullptr || widget->isWindow() || !widget->isVisible() || widget->width() <= 0) {
                continue;
            }
            const QRect inParent = widget->geometry();
            if (inParent.left() < 0 || inParent.right() > parent->width() - 1) {
                cut << describe(widget) + u" past "_s + describe(parent);
            }
            if (const auto* label = qobject_cast<const QLabel*>(widget);
                label != nullptr && !label->wordWrap() && !label->text().isEmpty() && !label->text().contains(u'…') &&
                label->width() + 1 < label->sizeHint().width()) {
                cut << describe(widget) + u" narrower than its text"_s;
            }
            walk(widget);
        }
    };
    walk(&window);
    return cut;
}

// Whether a widget on show is drawn through an effect (a fade under way): its texts would reach the
// recorder as a picture.
bool fading(QWidget& window) {
    const QList<QWidget*> widgets = window.findChildren<QWidget*>();
    return std::any_of(widgets.begin(), widgets.end(), [](QWidget* widget) {
        return widget->isVisible() && widget->graphicsEffect() != nullptr && widget->graphicsEffect()->isEnabled();
    });
}

void settle(QWidget& window, QSize size) {
    window.resize(size);
    for (int turn = 0; turn < 5; ++turn) {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        test::drainEvents();
    }
    EXPECT_TRUE(test::spinUntil([&] { return !fading(window); })) << "the fades end";
}

} // namespace minimum_size

using namespace minimum_size;

// Every pane of the window at its smallest size: no text is shortened there that shows whole at the
// opening size, and nothing is cut at a parent's edge.
TEST(SettingsMinimumSize, EveryPaneShowsWhatItShowsAtTheOpeningSize) {
    using namespace test::macKeys;
    GlobalLibrary library;
    library.savedTriggers.emplace_back(QUuid::createUuid(), u"ホットキー"_s,
                                       TriggerKind::hotkey(KeyCombo(macSpace, EventFlags::maskCommand | EventFlags::maskShift)),
                                       OperationMode::releaseOrClick);
    library.savedActions.emplace_back(QUuid::createUuid(), u"全部コピー"_s, Action::keystroke(KeyCombo(macC, EventFlags::maskCommand)),
                                      u"編集"_s);
    library.savedActions.emplace_back(QUuid::createUuid(), u"サイトを開く"_s, Action::urlOpen(u"https://example.com/"_s));
    test::SettingsWorld world(library);
    const std::vector<Trigger> triggers{
        Trigger(QUuid::createUuid(), TriggerKind::hotkey(KeyCombo(macSpace, EventFlags::maskCommand | EventFlags::maskShift)),
                OperationMode::releaseOrClick),
        Trigger(QUuid::createUuid(), TriggerKind::mouse(2, 0), OperationMode::releaseOrClick)};
    MenusController::SeedResult global = MenusController::makeDefaultProfile(triggers);
    MenusController::SeedResult browser = MenusController::makeAppProfile(u"chromium"_s, u"Chromium Web Browser"_s);
    world.put({global.profile, browser.profile}, [&] {
        std::vector<Menu> all = global.menus;
        all.insert(all.end(), browser.menus.begin(), browser.menus.end());
        return all;
    }());
    std::optional<QUuid> copyItem;
    for (const MenuItem& item : global.menus.front().items) {
        if (item.title == u"コピー"_s) {
            copyItem = item.id();
        }
    }
    ASSERT_TRUE(copyItem.has_value());
    test::awaitTask(world.settings.load());

    SettingsWindow window(world.settingsEnvironment());
    window.present();
    struct Case {
        const char* name;
        SettingsSelection selection;
        std::optional<QUuid> item;
        bool foldsSidebar; // at the smallest size: the profile editor takes the sidebar panel's room
    };
    const std::vector<Case> cases{
        {"menu-editor", SettingsSelection::profile(std::nullopt), copyItem, true},
        {"browser-profile", SettingsSelection::profile(u"chromium"_s), std::nullopt, true},
        {"library", SettingsSelection::pane(SettingsSelection::Kind::library), std::nullopt, false},
        {"appearance", SettingsSelection::pane(SettingsSelection::Kind::appearance), std::nullopt, false},
        {"permissions", SettingsSelection::pane(SettingsSelection::Kind::permissions), std::nullopt, false},
        {"excluded-apps", SettingsSelection::pane(SettingsSelection::Kind::excludedApps), std::nullopt, false},
        {"about", SettingsSelection::pane(SettingsSelection::Kind::about), std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.model().select(c.selection);
        window.model().setSelectedItemID(c.item);
        settle(window, LurelWindowSize::settingsScene);
        EXPECT_FALSE(window.sidebar()->folded()) << "the opening size lays the panel beside the pane";
        const QStringList atOpening = elided(drawnTexts(window));
        EXPECT_EQ(cutWidgets(window), QStringList()) << "at the opening size";
        window.grab().save(test::artifactsDir() + QStringLiteral("/minimum-size-%1-opening.png").arg(QLatin1String(c.name)));

        settle(window, SettingsWindow::minimumContentSize);
        ASSERT_EQ(window.size(), SettingsWindow::minimumContentSize);
        EXPECT_EQ(window.sidebar()->folded(), c.foldsSidebar);
        window.grab().save(test::artifactsDir() + QStringLiteral("/minimum-size-%1.png").arg(QLatin1String(c.name)));
        QStringList shortenedThere = elided(drawnTexts(window));
        shortenedThere.removeIf([&](const QString& text) { return atOpening.contains(text); });
        EXPECT_EQ(shortenedThere, QStringList()) << "shortened at the smallest size only";
        EXPECT_EQ(cutWidgets(window), QStringList()) << "at the smallest size";
    }
}

// The look pane's preview in a window made smallest from its corner (as a window opened centred on
// a 1920 x 1080 screen is): its ring covers no control of the pane, lies on the screen and not across
// the window's edge. At the opening size it comes up centred on the screen.
TEST(SettingsMinimumSize, TheLookPanesPreviewCoversNoControlInTheSmallestWindow) {
    test::SettingsWorld world;
    test::awaitTask(world.settings.load());
    auto screens = std::make_shared<FakeScreenLayout>(); // 1920 x 1080, the pointer in its middle
    SettingsEnvironment environment = world.settingsEnvironment();
    environment.screens = screens;
    for (const QSize size : {LurelWindowSize::settingsScene, SettingsWindow::minimumContentSize}) {
        SCOPED_TRACE(size.width());
        SettingsWindow window(environment);
        window.present();
        settle(window, size);
        window.move(420, 190);
        window.model().select(SettingsSelection::pane(SettingsSelection::Kind::appearance));
        test::drainEvents();
        auto* pane = qobject_cast<AppearancePane*>(window.detailPane());
        ASSERT_NE(pane, nullptr);
        FloatingLurelPanel* panel = pane->preview().panel();
        ASSERT_NE(panel, nullptr);
        if (size == LurelWindowSize::settingsScene) {
            EXPECT_EQ(panel->pos(), AppearancePreviewPlacement::centredOrigin(screens->pointer, screens->areas));
            continue;
        }
        const QRect ring = panel->drawnRegion().boundingRect().translated(panel->pos());
        const QRect frame(window.mapToGlobal(QPoint(0, 0)), window.size());
        EXPECT_TRUE(screens->areas.front().frame.contains(ring));
        EXPECT_TRUE(frame.contains(ring) || !frame.intersects(ring)) << "not across the window's edge";
        QWidget* viewport = pane->scrollArea()->viewport();
        const QRect shown(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
        int controls = 0;
        for (QWidget* widget : pane->scrollArea()->widget()->findChildren<QWidget*>()) {
            const bool leaf = widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty();
            const QRect where = QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()) & shown;
            if (!leaf || !widget->isVisible() || where.isEmpty()) {
                continue;
            }
            ++controls;
            EXPECT_FALSE(ring.intersects(where)) << describe(widget).toStdString();
        }
        EXPECT_GT(controls, 10);
        window.grab().save(test::artifactsDir() + u"/minimum-size-appearance-with-preview.png"_s);
    }
}

// The preview placed beside the smallest window is placed again as the window changes size: centred
// once it is back at its opening size, beside it again when it is made small once more. A preview the
// user dragged stays where they put it.
TEST(SettingsMinimumSize, TheLookPanesPreviewIsPlacedAgainAsTheWindowChangesSize) {
    test::SettingsWorld world;
    test::awaitTask(world.settings.load());
    auto screens = std::make_shared<FakeScreenLayout>(); // 1920 x 1080, the pointer in its middle
    SettingsEnvironment environment = world.settingsEnvironment();
    environment.screens = screens;
    SettingsWindow window(environment);
    window.present();
    settle(window, SettingsWindow::minimumContentSize);
    window.move(420, 190);
    window.model().select(SettingsSelection::pane(SettingsSelection::Kind::appearance));
    test::drainEvents();
    auto* pane = qobject_cast<AppearancePane*>(window.detailPane());
    ASSERT_NE(pane, nullptr);
    FloatingLurelPanel* panel = pane->preview().panel();
    ASSERT_NE(panel, nullptr);
    const QPoint centred = *AppearancePreviewPlacement::centredOrigin(screens->pointer, screens->areas);
    const QPoint beside = panel->pos();
    ASSERT_NE(beside, centred) << "placed clear of the controls";

    settle(window, LurelWindowSize::settingsScene);
    EXPECT_TRUE(test::spinUntil([&] { return panel->pos() == centred; })) << "centred at the opening size";
    settle(window, SettingsWindow::minimumContentSize);
    EXPECT_TRUE(test::spinUntil([&] { return panel->pos() == beside; })) << "beside the small window again";

    // Dragged by its centre, it stays where it was put.
    screens->pointer = beside + QPoint(312, 312);
    pane->preview().dragMoved();
    screens->pointer = beside + QPoint(200, 312);
    pane->preview().dragMoved();
    pane->preview().dragEnded();
    const QPoint dragged = panel->pos();
    ASSERT_EQ(dragged, beside - QPoint(112, 0));
    settle(window, LurelWindowSize::settingsScene);
    EXPECT_EQ(panel->pos(), dragged);
}
