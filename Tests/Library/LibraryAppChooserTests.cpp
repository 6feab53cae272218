/*
 * Runs a saved-action sheet against a desktop entry written to disk and checks that picking the
 * application stores its identifier while showing its Japanese name. The entry and the locale
 * variables are set up before the index is built. The index then feeds the catalog, and the
 * catalog and icon loader reach the sheet as services. The pick is made by emitting the grid's
 * signal, and the sheet's state, labels and button are read afterwards.
 */
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/AppPickerGrid.hpp"
#include "Features/Settings/Library/SavedActionEditor.hpp"
#include "Platform/Linux/XdgDesktopAppIndex.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace {

// Sets an environment variable for the test's span.
class LibAppChooserEnv {
public:
    // The old value and whether it existed are read in the initialisers, before the body
    // overwrites the variable.
    LibAppChooserEnv(const char* name, const QByteArray& value) : m_name(name), m_saved(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    // A variable that was unset is removed again, not left behind as an empty string.
    ~LibAppChooserEnv() { m_had ? qputenv(m_name, m_saved) : qunsetenv(m_name); }

private:
    // Holds the pointer only, so the name must outlive the object, as a string literal does.
    const char* m_name;
    QByteArray m_saved;
    bool m_had;
};

} // namespace

// The sheet's chooser is the shared one, and the desktop's own index names the application in the
// user's language, as a Japanese user reads it in every other list.
TEST(LibraryAppChooser, ThePickedApplicationShowsItsNameInTheUsersLanguage) {
    // Declared first, so both variables are restored only after the sheet and index below are
    // destroyed.
    const LibAppChooserEnv language("LANGUAGE", "ja");
    const LibAppChooserEnv lang("LANG", "ja_JP.UTF-8");
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + u"/applications"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile entry(folder + u"/tessarune-chooser-video.desktop"_s);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Videos\nName[ja]=ビデオ\nExec=true\n");
    entry.close();

    XdgDesktopAppIndex index;
    AppCatalog catalog(index);
    IconPixmapCache cache;
    AppIconLoader icons(cache);
    ChooserServices services;
    services.appCatalog = &catalog;
    services.appIcons = &icons;
    // The action's own name is 動画, so a label reading ビデオ cannot be that name showing through.
    SavedActionEditor sheet(SavedAction(QUuid::createUuid(), u"動画"_s, Action::appLaunch(u"x"_s)), {}, services, nullptr);
    sheet.setWindowModality(Qt::NonModal);
    sheet.show();
    test::drainEvents();

    sheet.appChooserButton()->click();
    PopoverFrame* popover = sheet.appPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->accessibleName(), u"起動するアプリを選択"_s);
    auto* grid = popover->findChild<AppPickerGrid*>();
    ASSERT_NE(grid, nullptr);
    // Looks the entry up afresh on each call, since it may not be in the grid when the chooser
    // opens.
    const auto video = [&]() -> const InstalledApp* {
        for (const InstalledApp& app : grid->visibleApps()) {
            if (app.bundleID == u"tessarune-chooser-video") {
                return &app;
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(test::spinUntil([&] { return video() != nullptr; }, 30000));
    EXPECT_EQ(video()->name, u"ビデオ"_s);
    // Copied out first, because the pick closes the popover that contains the grid.
    const InstalledApp picked = *video();
    emit grid->picked(picked);
    test::drainEvents();

    EXPECT_EQ(sheet.appPopover(), nullptr) << "a pick closes the chooser";
    EXPECT_EQ(sheet.state().appBundleID, u"tessarune-chooser-video"_s);
    bool shown = false;
    // One visible label with the name is enough; hidden ones don't count.
    for (const QLabel* label : sheet.findChildren<QLabel*>()) {
        shown |= label->isVisible() && label->text() == u"ビデオ"_s;
    }
    EXPECT_TRUE(shown) << "the sheet shows the localised name";
    EXPECT_EQ(sheet.appChooserButton()->text(), u"アプリを選択…"_s);
    EXPECT_EQ(sheet.appChooserButton()->accessibleName(), u"アプリを選択…、ビデオ"_s) << "a reader hears what the button chose";
    QFile::remove(entry.fileName());
}
