/*
 * Runs icon files through the import, first by calling IconImport::importFile with a store in a
 * temporary folder, then through the inspector's panel with a scripted file chooser. The direct
 * tests compare the files in the Icons folder with the imports that succeeded, also while the
 * picked name is being swapped. The panel test passes through refusal, cancelling, success and two
 * ways of losing the editor midway. Its stages share one chooser, one item and one growing list of
 * commits, so their order matters. Files are read on pool threads, which the test waits for before
 * it checks results.
 */
#include "Data/Stores/SVGIconStore.hpp"
#include "DesignSystem/Components/InspectorButton.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/Choosers/IconImport.hpp"
#include "Features/Settings/Inspector/InspectorEditor.hpp"
#include "Features/Settings/Inspector/InspectorPanel.hpp"
#include "Features/Settings/Inspector/ItemInspector.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "Support/FakeIconFileChooser.hpp"
#include "Support/HostileFiles.hpp"
#include "Support/PictureBombs.hpp"
#include "Support/ManualAppClock.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/PictureDecodes.hpp"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QThreadPool>

#include <atomic>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::test;


namespace {

// The files of the Icons folder under `base`.
QStringList iconFiles(const QString& base) {
    // A folder that does not exist gives an empty list, so it counts as holding no files.
    return QDir(base + QStringLiteral("/Icons")).entryList(QDir::Files);
}

} // namespace

// A refused path must throw IconImportError with the exact text of its row; an accepted one must
// return an icon whose file the store can find.
TEST(IconImport, ChecksTheFileBeforeItIsCopied) {
    QTemporaryDir source;
    QTemporaryDir icons;
    const SVGIconStore store(icons.path());
    // Opening a FIFO for reading normally blocks until a writer comes, so a check that simply
    // opened it would hang.
    test::UnwrittenFifo fifo(source.filePath(QStringLiteral("pipe.svg")));
    // Reading /dev/zero never ends and its reported size is 0, so a size limit alone would not
    // stop it.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), source.filePath(QStringLiteral("zero.svg"))));
    const QString big = source.filePath(QStringLiteral("big.svg"));
    {
        QFile file(big);
        file.open(QIODevice::WriteOnly);
        // One byte past the cap is the smallest size that is over it. Resizing gives the file that
        // size without the test writing its contents, and the end of the block closes it.
        file.resize(IconImport::maximumBytes + 1);
    }
    struct Case {
        const char* name;
        IconFileKind kind;
        QString path;
        const char* refusal; // null: imported
    };
    // Five rows have a null refusal; the count of stored files after the loop depends on that
    // number, so a new accepted row must raise it.
    const std::vector<Case> cases{
        {"svg", IconFileKind::svg, writeFile(source, QStringLiteral("ok.svg"), goodIconSvg), nullptr},
        {"png", IconFileKind::image, writeFile(source, QStringLiteral("ok.png"), gradientPng()), nullptr},
        {"missing", IconFileKind::svg, source.filePath(QStringLiteral("none.svg")), "the file does not exist"},
        {"directory", IconFileKind::image, source.path(), "not a regular file"},
        {"over 10 MB", IconFileKind::svg, big, "the file is larger than 10 MB"},
        {"malformed svg", IconFileKind::svg, writeFile(source, QStringLiteral("bad.svg"), "<svg"), "not a readable SVG file"},
        {"malformed image", IconFileKind::image, writeFile(source, QStringLiteral("bad.png"), "\x89PNG nope"), "not a readable image file"},
        // Pictures that state far more than they hold are refused before their rows.
        {"PNG bomb stating 30000 x 30000", IconFileKind::image,
         writeFile(source, QStringLiteral("bomb.png"), test::pngBomb(30000, 30000, 0, 1)), "not a readable image file"},
        {"GIF stating 5000 x 5000", IconFileKind::image,
         writeFile(source, QStringLiteral("bomb.gif"), test::gifStating(5000, 5000)), "not a readable image file"},
        {"FIFO", IconFileKind::svg, fifo.path(), "not a regular file"},
        {"link to /dev/zero", IconFileKind::svg, source.filePath(QStringLiteral("zero.svg")), "not a regular file"},
        {"terminal", IconFileKind::image, QStringLiteral("/dev/ptmx"), "not a regular file"},
        // Checked without what it names outside itself: never waits on the FIFO.
        {"svg naming a FIFO", IconFileKind::svg, writeFile(source, QStringLiteral("refers.svg"), test::svgReferring(fifo.path())),
         nullptr},
        {"svg holding one naming a FIFO", IconFileKind::svg,
         writeFile(source, QStringLiteral("holding.svg"), test::svgHolding(test::svgReferring(fifo.path()))), nullptr},
        {"svg picked as an image", IconFileKind::image,
         writeFile(source, QStringLiteral("disguised.png"), test::svgReferring(fifo.path())), nullptr},
    };
    for (const Case& c : cases) {
        if (c.refusal) {
            try {
                IconImport::importFile(c.kind, c.path, store);
                // Records the failure without leaving the loop, so the remaining rows still run.
                ADD_FAILURE() << c.name << " was imported";
            } catch (const IconImportError& error) {
                EXPECT_STREQ(error.what(), c.refusal) << c.name;
            }
            continue;
        }
        const LurelIcon icon = IconImport::importFile(c.kind, c.path, store);
        // The kind follows what was picked, not what the file holds: the SVG in disguised.png
        // becomes an image icon.
        EXPECT_EQ(icon.kind(), c.kind == IconFileKind::svg ? LurelIcon::Kind::svg : LurelIcon::Kind::image) << c.name;
        ASSERT_TRUE(store.url(icon)) << c.name;
        EXPECT_TRUE(QFile::exists(*store.url(icon))) << c.name;
    }
    EXPECT_EQ(iconFiles(icons.path()).size(), 5) << "nothing refused was copied";
    // Read after all rows, so it covers the plain FIFO and the three SVG files that name it.
    EXPECT_EQ(fifo.rescues(), 0) << "a check waited on the FIFO";
}

// The picked name is swapped between a small SVG and one over the cap while imports run: what is
// checked is what is copied, so nothing over the cap ever lands in the Icons folder.
TEST(IconImport, AFileSwappedUnderItsNameIsNeverCopiedPastItsCheck) {
    QTemporaryDir source;
    QTemporaryDir icons;
    const SVGIconStore store(icons.path());
    const QString small = writeFile(source, QStringLiteral("small.svg"), goodIconSvg);
    const QString big = writeFile(source, QStringLiteral("big.svg"), goodIconSvg);
    // The big file begins with the same SVG as the small one and is filled with zeros to 4096
    // bytes over the cap, so size is what tells them apart.
    ASSERT_TRUE(QFile::resize(big, IconImport::maximumBytes + 4096));
    const QString picked = source.filePath(QStringLiteral("picked.svg"));
    const QString swapping = source.filePath(QStringLiteral("swapping"));
    // The link exists before the swapping thread starts, so the first import already finds a file.
    ASSERT_TRUE(QFile::link(small, picked));
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        for (bool toBig = true; !stop; toBig = !toBig) {
            QFile::remove(swapping);
            QFile::link(toBig ? big : small, swapping);
            // The new link is made under a side name and then renamed over the picked one. A
            // rename replaces its target in one step, so the picked name is never missing;
            // removing and linking it in place would leave gaps in which an import finds nothing.
            std::rename(QFile::encodeName(swapping).constData(), QFile::encodeName(picked).constData());
        }
    });
    int imported = 0;
    // Which file an attempt meets is left to timing. Either outcome is accepted, but a refusal
    // must be about size: one for a missing or unreadable file fails the test.
    for (int attempt = 0; attempt < 40; ++attempt) {
        try {
            IconImport::importFile(IconFileKind::svg, picked, store);
            ++imported;
        } catch (const IconImportError& error) {
            EXPECT_STREQ(error.what(), "the file is larger than 10 MB");
        }
    }
    stop = true;
    // The thread uses locals of this test by reference, so it must end before they do.
    swapper.join();
    const QStringList files = iconFiles(icons.path());
    // Each successful import leaves one file of its own, even though the contents are the same: 25
    // imports would mean 25 files.
    EXPECT_EQ(files.size(), imported);
    for (const QString& name : files) {
        // An equal size means that the small SVG was copied whole, with none of the big file's
        // padding.
        EXPECT_EQ(QFileInfo(icons.filePath(QStringLiteral("Icons/") + name)).size(), goodIconSvg.size()) << qPrintable(name);
    }
}

TEST(IconImport, TheInspectorTakesTheImportedIconAndRefusalsChangeNothing) {
    QTemporaryDir source;
    auto chooser = std::make_shared<FakeIconFileChooser>();
    InspectorServices services;
    // Nothing in this test advances this clock, so a commit that arrives did not wait for the
    // commit delay.
    services.clock = std::make_shared<ManualAppClock>();
    services.iconFiles = chooser;
    // Held by pointer so that later stages can destroy the inspector while an import is under way.
    auto inspector = std::make_unique<ItemInspector>(services);
    Menu menu(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("m"));
    const MenuItem item(QUuid::createUuid(), QStringLiteral("t"), LurelIcon::sfSymbol(QStringLiteral("text.cursor")),
                        Action::text(QStringLiteral("x")), 0);
    menu.items = {item};
    std::vector<MenuItemEdit> commits;
    inspector->setItem(menu, InspectorEditor::fixedMenus({menu}), item, [&](const QUuid&, const MenuItemEdit& e) { commits.push_back(e); });
    InspectorEditor& editor = *inspector->editor();
    // The icon must start as automatic, or the check after the successful import would prove
    // nothing.
    ASSERT_TRUE(editor.state().iconIsAuto);

    // Refused: the failure line, the icon unchanged.
    testing::internal::CaptureStdout();
    inspector->panel()->importIcon(true);
    ASSERT_EQ(chooser->kinds, std::vector<IconFileKind>{IconFileKind::svg});
    chooser->answer(writeFile(source, QStringLiteral("bad.svg"), "not svg"));
    // The failure is logged once the file has been read, so the capture of standard output must
    // stay open until then.
    ASSERT_TRUE(awaitPoolWork()) << "the file is read";
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[SettingsView] SVG import failed: not a readable SVG file"), std::string::npos) << out;
    EXPECT_EQ(editor.state().icon, LurelIcon::sfSymbol(QStringLiteral("text.cursor")));
    EXPECT_TRUE(commits.empty());
    // ...and shown beside the icon button, in the editor itself.
    QLabel* failure = IconImport::failureLabel(inspector->panel()->iconButton());
    ASSERT_NE(failure, nullptr);
    // The inspector is never shown here, so isVisible() would be false in any case; isHidden()
    // tells whether the label itself was hidden.
    EXPECT_FALSE(failure->isHidden());
    EXPECT_EQ(failure->text(), QStringLiteral("アイコンを読み込めませんでした"));
    EXPECT_EQ(failure->font(), Typography::caption());
    inspector->panel()->resize(360, 700);
    inspector->panel()->grab().save(artifactsDir() + QStringLiteral("/inspector-icon-import-failure.png"));

    // Cancelled: nothing.
    inspector->panel()->importIcon(false);
    // No value stands for a closed chooser. There is no file to read, so draining events is
    // enough.
    chooser->answer(std::nullopt);
    drainEvents();
    EXPECT_TRUE(commits.empty());

    // Imported: the icon is chosen (no longer automatic) and stored at once.
    inspector->panel()->importIcon(false);
    chooser->answer(writeFile(source, QStringLiteral("ok.png"), gradientPng()));
    // The picture is read off this thread and its result comes back later, so the test spins until
    // a commit appears.
    ASSERT_TRUE(spinUntil([&] { return !commits.empty(); }, 5000));
    EXPECT_EQ(editor.state().icon.kind(), LurelIcon::Kind::image);
    EXPECT_FALSE(editor.state().iconIsAuto);
    EXPECT_EQ(commits.back().icon, editor.state().icon);
    EXPECT_TRUE(failure->isHidden()) << "an import that succeeds takes the failure away";

    // The editor goes before the file is read: nothing is applied and nothing crashes.
    inspector->panel()->importIcon(true);
    // The list already holds the commits of the successful import, so the later stages compare
    // with this count and not with empty.
    const size_t before = commits.size();
    const QString iconsBase = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Tessarune");
    // A baseline: the folder may already hold files, such as the picture imported above.
    const qsizetype stored = iconFiles(iconsBase).size();
    // The editor reference and the failure label came from this inspector, so nothing below may
    // use them.
    inspector.reset();
    chooser->answer(writeFile(source, QStringLiteral("late.svg"), goodIconSvg));
    ASSERT_TRUE(awaitPoolWork()) << "the file is read";
    EXPECT_EQ(commits.size(), before);

    // The editor goes while its file is being checked: the import ends without leaving a file. The
    // decode pool's threads are held meanwhile, so that the check cannot end before the editor goes.
    inspector = std::make_unique<ItemInspector>(services);
    inspector->setItem(menu, InspectorEditor::fixedMenus({menu}), item, [&](const QUuid&, const MenuItemEdit& e) { commits.push_back(e); });
    inspector->panel()->importIcon(false);
    {
        // Shared by the pool jobs and this test: each job counts itself in and then waits on the
        // same future. The promise must be declared first, since the future is taken from it. The
        // jobs hold the struct by shared pointer, so it outlives the block if one of them is still
        // finishing.
        struct Hold {
            std::promise<void> release;
            std::shared_future<void> released = release.get_future().share();
            std::atomic<int> holding{0};
        };
        const auto hold = std::make_shared<Hold>();
        QThreadPool& pool = PictureDecodes::pool();
        // One blocking job for each thread the pool may run: with four threads, four jobs leave
        // none free for the check.
        const int threads = pool.maxThreadCount();
        for (int i = 0; i < threads; ++i) {
            pool.start([hold] {
                ++hold->holding;
                hold->released.wait();
            });
        }
        // Starting a job only queues it, so the count shows when the threads are really occupied.
        const bool held = spinUntil([&] { return hold->holding == threads; }, 60000);
        if (held) {
            // The answer comes first, so the check is requested while the editor lives but cannot
            // run until the threads are released.
            chooser->answer(writeFile(source, QStringLiteral("late.png"), gradientPng()));
            inspector.reset();
        }
        // Released before the assertion and whether or not the hold worked; a return from the test
        // before this would leave the jobs waiting forever.
        hold->release.set_value();
        ASSERT_TRUE(held) << "the pool's threads are held";
    }
    ASSERT_TRUE(awaitPoolWork()) << "the check is over";
    EXPECT_EQ(commits.size(), before);
    EXPECT_EQ(iconFiles(iconsBase).size(), stored) << "a file was left for an editor that is gone";
}
