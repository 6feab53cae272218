#include "DesignSystem/Components/ResultEmptyState.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "Features/Settings/Choosers/AppRowListView.hpp"
#include "Features/Settings/Choosers/RunningAppProfilePicker.hpp"
#include "Features/Settings/Panes/ExcludedAppsPane.hpp"
#include "Settings/ChooserTestSupport.hpp"
#include "Settings/PaneTestSupport.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace empty_texts {

// What is drawn over a flat background inside `area`: the bounding box of every pixel that differs
// from the area's most common colour, and the darkest grey level among them.
struct Ink {
    QRect box;
    int darkest = 255;
};

Ink inkIn(QWidget& window, QWidget& area, const QString& shot) {
    const QImage image =
        window.grab(QRect(area.mapTo(&window, QPoint(0, 0)), area.size())).toImage().convertToFormat(QImage::Format_RGB32);
    image.save(test::artifactsDir() + u'/' + shot);
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    QRgb background = 0;
    int most = -1;
    for (const auto& [colour, count] : counts) {
        if (count > most) {
            most = count;
            background = colour;
        }
    }
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAbs(qGray(pixel) - qGray(background)) > 24) {
                ink.box |= QRect(x, y, 1, 1);
                ink.darkest = std::min(ink.darkest, qGray(pixel));
            }
        }
    }
    return ink;
}

// Text at 45 % of the text colour over the lists' light backgrounds never gets darker than this;
// text at full strength does (its strokes reach about 30).
constexpr int secondaryDarkest = 120;

} // namespace empty_texts

using namespace empty_texts;

// The empty and no-match texts of the two application lists: drawn in the secondary colour, below
// the list's top edge by the Parts' room (the profile picker's text 26 pt; the excluded list's
// symbol 6 + 40 pt, its text below that), whatever the search.
TEST(EmptyTexts, TheApplicationListsDrawTheirEmptyTextFaintAndBelowTheirTopEdge) {
    test::RunningAppsFixture world;
    world.windows.windows.clear();
    world.running.refresh();
    auto store = test::paneSettingsStore();
    GlobalSettingsViewModel settings(store);
    test::awaitTask(settings.load());

    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        std::function<SearchField*(QWidget&)> search;
        std::function<AppRowListView*(QWidget&)> list;
        int inkTop; // where the first drawn pixel may lie at the earliest, in the list's viewport
    };
    const std::vector<Case> cases{
        {"profile-picker",
         [&] { return std::make_unique<RunningAppProfilePicker>(world.running, world.installed, world.icons, QStringList()); },
         [](QWidget& w) { return static_cast<RunningAppProfilePicker&>(w).searchField(); },
         [](QWidget& w) { return static_cast<RunningAppProfilePicker&>(w).list(); }, 26},
        {"excluded-apps",
         [&] { return std::make_unique<ExcludedAppsPane>(settings, world.running, world.installed, world.icons); },
         [](QWidget& w) { return static_cast<ExcludedAppsPane&>(w).searchField(); },
         [](QWidget& w) { return static_cast<ExcludedAppsPane&>(w).list(); }, 46},
    };
    for (const Case& c : cases) {
        for (const QString& query : {QString(), u"xyz"_s}) {
            SCOPED_TRACE(std::string(c.name) + " \"" + query.toStdString() + "\"");
            std::unique_ptr<QWidget> widget = c.make();
            widget->resize(widget->sizeHint().expandedTo(QSize(300, 420)));
            widget->show();
            c.search(*widget)->setText(query);
            test::drainEvents();
            AppRowListView* list = c.list(*widget);
            ASSERT_EQ(list->rowModel()->rowCount(), 0);
            const Ink ink = inkIn(*widget, *list->viewport(),
                                  QStringLiteral("empty-text-%1%2.png").arg(QLatin1String(c.name), query.isEmpty() ? u""_s : u"-query"_s));
            ASSERT_FALSE(ink.box.isEmpty()) << "something is drawn";
            EXPECT_GE(ink.box.top(), c.inkTop) << "the text keeps its room above";
            EXPECT_LE(ink.box.top(), c.inkTop + 8);
            EXPECT_GE(ink.darkest, secondaryDarkest) << "drawn in the secondary colour";
        }
    }
}

// The profile picker opens in a popup made for each opening, as the sidebar opens it; on every
// opening, the first (while the installed applications are still read) and those after it (read
// already), its empty text is one line across the list's width, centred in it.
TEST(EmptyTexts, TheProfilePickersEmptyTextIsOneCentredLineOnEveryOpening) {
    test::RunningAppsFixture world;
    world.windows.windows.clear();
    world.running.refresh();
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        QFrame popup(nullptr, Qt::Popup);
        auto* layout = new QVBoxLayout(&popup);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* picker = new RunningAppProfilePicker(world.running, world.installed, world.icons, QStringList(), &popup);
        layout->addWidget(picker);
        popup.adjustSize();
        popup.show();
        test::drainEvents();
        AppRowListView* list = picker->list();
        QLabel* label = picker->emptyLabel();
        ASSERT_EQ(list->rowModel()->rowCount(), 0);
        ASSERT_TRUE(label->isVisible());
        EXPECT_EQ(label->geometry().left(), 0);
        EXPECT_EQ(label->width(), list->viewport()->width()) << "as wide as the list";
        const QMargins margins = label->contentsMargins();
        EXPECT_LT(label->height(), margins.top() + 2 * label->fontMetrics().height() + margins.bottom()) << "one line";
        const Ink ink = inkIn(popup, *list->viewport(), QStringLiteral("empty-text-profile-picker-opening-%1.png").arg(opening));
        ASSERT_FALSE(ink.box.isEmpty());
        EXPECT_LE(ink.box.height(), label->fontMetrics().height()) << "one line of text";
        EXPECT_NEAR(ink.box.center().x(), list->viewport()->width() / 2.0, 3) << "centred";
    }
}
