#include "Data/Stores/SVGIconStore.hpp"
#include "Features/Settings/Choosers/IconImport.hpp"
#include "Features/Settings/Inspector/InspectorEditor.hpp"
#include "Features/Settings/Inspector/InspectorPanel.hpp"
#include "Features/Settings/Inspector/ItemInspector.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "Support/FakeIconFileChooser.hpp"
#include "Support/ManualAppClock.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::test;


TEST(IconImport, ChecksTheFileBeforeItIsCopied) {
    QTemporaryDir source;
    QTemporaryDir icons;
    const SVGIconStore store(icons.path());
    const QString big = source.filePath(QStringLiteral("big.svg"));
    {
        QFile file(big);
        file.open(QIODevice::WriteOnly);
        file.resize(IconImport::maximumBytes + 1);
    }
    struct Case {
        const char* name;
        IconFileKind kind;
        QString path;
        const char* refusal; // null: imported
    };
    const std::vector<Case> cases{
        {"svg", IconFileKind::svg, writeFile(source, QStringLiteral("ok.svg"), goodIconSvg), nullptr},
        {"png", IconFileKind::image, writeFile(source, QStringLiteral("ok.png"), gradientPng()), nullptr},
        {"missing", IconFileKind::svg, source.filePath(QStringLiteral("none.svg")), "the file does not exist"},
        {"directory", IconFileKind::image, source.path(), "not a regular file"},
        {"over 10 MB", IconFileKind::svg, big, "the file is larger than 10 MB"},
        {"malformed svg", IconFileKind::svg, writeFile(source, QStringLiteral("bad.svg"), "<svg"), "not a readable SVG file"},
        {"malformed image", IconFileKind::image, writeFile(source, QStringLiteral("bad.png"), "\x89PNG nope"), "not a readable image file"},
    };
    for (const Case& c : cases) {
        if (c.refusal) {
            try {
                IconImport::importFile(c.kind, c.path, store);
                ADD_FAILURE() << c.name << " was imported";
            } catch (const IconImportError& error) {
                EXPECT_STREQ(error.what(), c.refusal) << c.name;
            }
            continue;
        }
        const LurelIcon icon = IconImport::importFile(c.kind, c.path, store);
        EXPECT_EQ(icon.kind(), c.kind == IconFileKind::svg ? LurelIcon::Kind::svg : LurelIcon::Kind::image) << c.name;
        ASSERT_TRUE(store.url(icon)) << c.name;
        EXPECT_TRUE(QFile::exists(*store.url(icon))) << c.name;
    }
    EXPECT_EQ(QDir(icons.filePath(QStringLiteral("Icons"))).entryList(QDir::Files).size(), 2) << "nothing refused was copied";
}

TEST(IconImport, TheInspectorTakesTheImportedIconAndRefusalsChangeNothing) {
    QTemporaryDir source;
    auto chooser = std::make_shared<FakeIconFileChooser>();
    InspectorServices services;
    services.clock = std::make_shared<ManualAppClock>();
    services.iconFiles = chooser;
    auto inspector = std::make_unique<ItemInspector>(services);
    Menu menu(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("m"));
    const MenuItem item(QUuid::createUuid(), QStringLiteral("t"), LurelIcon::sfSymbol(QStringLiteral("text.cursor")),
                        Action::text(QStringLiteral("x")), 0);
    menu.items = {item};
    std::vector<MenuItemEdit> commits;
    inspector->setItem(menu, {menu}, item, [&](const QUuid&, const MenuItemEdit& e) { commits.push_back(e); });
    InspectorEditor& editor = *inspector->editor();
    ASSERT_TRUE(editor.state().iconIsAuto);

    // Refused: the failure line, the icon unchanged.
    testing::internal::CaptureStdout();
    inspector->panel()->importIcon(true);
    ASSERT_EQ(chooser->kinds, std::vector<IconFileKind>{IconFileKind::svg});
    chooser->answer(writeFile(source, QStringLiteral("bad.svg"), "not svg"));
    ASSERT_TRUE(awaitPoolWork()) << "the file is read";
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[SettingsView] SVG import failed: not a readable SVG file"), std::string::npos) << out;
    EXPECT_EQ(editor.state().icon, LurelIcon::sfSymbol(QStringLiteral("text.cursor")));
    EXPECT_TRUE(commits.empty());

    // Cancelled: nothing.
    inspector->panel()->importIcon(false);
    chooser->answer(std::nullopt);
    drainEvents();
    EXPECT_TRUE(commits.empty());

    // Imported: the icon is chosen (no longer automatic) and stored at once.
    inspector->panel()->importIcon(false);
    chooser->answer(writeFile(source, QStringLiteral("ok.png"), gradientPng()));
    ASSERT_TRUE(spinUntil([&] { return !commits.empty(); }, 5000));
    EXPECT_EQ(editor.state().icon.kind(), LurelIcon::Kind::image);
    EXPECT_FALSE(editor.state().iconIsAuto);
    EXPECT_EQ(commits.back().icon, editor.state().icon);

    // The editor goes before the file is read: nothing is applied and nothing crashes.
    inspector->panel()->importIcon(true);
    const size_t before = commits.size();
    inspector.reset();
    chooser->answer(writeFile(source, QStringLiteral("late.svg"), goodIconSvg));
    ASSERT_TRUE(awaitPoolWork()) << "the file is read";
    EXPECT_EQ(commits.size(), before);
}
