#include "DesignSystem/Components/AppBundleIcon.hpp"
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/Settings/ActionEditors/ActionDraft.hpp"
#include "Features/Settings/ActionEditors/ActionValueEditor.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace macro_step_app_face_tests {

// A macro step's application editor over one installed application whose icon is an orange PNG.
struct StepAppFaceHost {
    QTemporaryDir dir;
    FakeDesktopAppIndex apps;
    IconPixmapCache cache;
    AppIconLoader icons{cache};
    std::unique_ptr<ActionValueEditor> editor;

    StepAppFaceHost() {
        const QString iconPath = dir.filePath(u"painter.png"_s);
        QFile file(iconPath);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(test::gradientPng());
        }
        DesktopEntry entry;
        entry.id = u"org.example.Painter"_s;
        entry.name = u"Painter"_s;
        entry.icon = iconPath;
        apps.scriptedEntries = {entry};
    }
    QWidget& open(const QString& bundleID) {
        ActionEditorServices services;
        services.apps = &apps;
        services.appIcons = &icons;
        editor = std::make_unique<ActionValueEditor>(ActionValueEditor::Host::macroStep, services,
                                                     ActionDraft::of(Action::appLaunch(bundleID)));
        editor->resize(300, editor->sizeHint().height());
        editor->show();
        test::drainEvents();
        return *editor->appButton();
    }
    // The colour near the top of the application's 14-point face, above the initials.
    static QColor faceCentre(QWidget& field) {
        const QImage shot = field.grab().toImage();
        return shot.pixelColor(8 + 7, (shot.height() - 14) / 2 + 2);
    }
};

bool isOrangeToPurple(const QColor& c) {
    return c.red() > 150 && c.green() < 120 && c.blue() < 130;
}

} // namespace macro_step_app_face_tests

using namespace macro_step_app_face_tests;

// A step's application shows its face as the inspector does: the installed icon, or the initials
// tile of one that is not installed; the stand-in symbol only while nothing is chosen.
TEST(MacroStepAppFace, InstalledIconOrInitialsTileAndTheSymbolOnlyForNone) {
    StepAppFaceHost host;
    QWidget& installed = host.open(u"org.example.Painter"_s);
    ASSERT_TRUE(test::spinUntil([&] { return isOrangeToPurple(StepAppFaceHost::faceCentre(installed)); }))
        << "the installed application's icon is drawn in the step";
    installed.grab().save(test::artifactsDir() + u"/macro-step-app-installed.png"_s);

    QWidget& gone = host.open(u"org.example.Gone"_s);
    auto* tile = gone.findChild<AppBundleIcon*>();
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->isVisible());
    EXPECT_EQ(tile->bundleID(), u"org.example.Gone"_s);
    const QColor grey = StepAppFaceHost::faceCentre(gone);
    EXPECT_NEAR(grey.redF(), 0.55, 0.08) << "the initials tile's grey gradient";
    EXPECT_NEAR(grey.redF(), grey.blueF(), 0.06);
    gone.grab().save(test::artifactsDir() + u"/macro-step-app-not-installed.png"_s);

    // Nothing chosen: no face, the field's own symbol.
    QWidget& none = host.open(QString());
    auto* hidden = none.findChild<AppBundleIcon*>();
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isVisible());
}
