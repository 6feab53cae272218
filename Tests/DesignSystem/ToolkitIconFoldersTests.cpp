#include "DesignSystem/MessageBoxes.hpp"
#include "DesignSystem/ToolkitIconFolders.hpp"
#include "Support/HostileFiles.hpp"
#include "Support/TestEnvironment.hpp"
#include "Support/TestFiles.hpp"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include <sys/stat.h>

using namespace tessarune;

namespace {

using Folders = ToolkitIconFolders::Folders;

// A FIFO in place of whatever was at `path`.
void fifoAt(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

void linkAt(const QString& path, const QString& target) {
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(QFile::link(target, path)) << path.toStdString();
}

// A plain theme: an index, a cache and an icon file, all regular.
void plainTheme(const QString& folder, const QString& theme, const QByteArray& inherits = {}) {
    test::writeFile(folder + u'/' + theme + QStringLiteral("/index.theme"),
                    "[Icon Theme]\nName=" + theme.toUtf8() + "\n" + (inherits.isEmpty() ? "" : "Inherits=" + inherits + "\n") +
                        "Directories=48x48/status\n\n[48x48/status]\nSize=48\nType=Threshold\n");
    test::writeFile(folder + u'/' + theme + QStringLiteral("/icon-theme.cache"), "cache");
    test::writeFile(folder + u'/' + theme + QStringLiteral("/48x48/status/dialog-information.png"), "png");
}

// The toolkit's theme folders and theme set for a test, and given back after it.
class ToolkitThemeFolders {
public:
    ToolkitThemeFolders(const QStringList& themes, const QStringList& fallbacks)
        : m_themes(QIcon::themeSearchPaths())
        , m_fallbacks(QIcon::fallbackSearchPaths())
        , m_theme(QIcon::themeName()) {
        QIcon::setThemeSearchPaths(themes);
        QIcon::setFallbackSearchPaths(fallbacks);
        QIcon::setThemeName(QStringLiteral("hicolor"));
    }
    ~ToolkitThemeFolders() {
        QIcon::setThemeSearchPaths(m_themes);
        QIcon::setFallbackSearchPaths(m_fallbacks);
        QIcon::setThemeName(m_theme);
    }

private:
    QStringList m_themes;
    QStringList m_fallbacks;
    QString m_theme;
};

} // namespace

// Each file the toolkit would open by its name (an index, the cache, an icon at any depth, what a
// link leads to, in a parent theme an index names) that is not a regular file leaves its folder out;
// the plain folder and the resources stay. Files in themes the toolkit never reads, links that lead
// nowhere and a link back up the tree leave it in.
TEST(ToolkitIconFolders, ALookLeavesOutEveryFolderWhereAFileOfAThemeTheToolkitReadsWouldBlock) {
    const struct {
        const char* what;
        std::function<void(const QString& folder, const QString& elsewhere)> plant;
        bool leftOut;
        QString fallbackFifo = {}; // a file of the fallback folder instead
    } cases[] = {
        {"the index a FIFO", [](const QString& f, const QString&) { fifoAt(f + QStringLiteral("/hicolor/index.theme")); }, true},
        {"the cache a FIFO", [](const QString& f, const QString&) { fifoAt(f + QStringLiteral("/hicolor/icon-theme.cache")); }, true},
        {"an icon deep down a FIFO",
         [](const QString& f, const QString&) { fifoAt(f + QStringLiteral("/hicolor/48x48/status/deeper/dialog-error.png")); },
         true},
        {"an icon linking to a FIFO elsewhere",
         [](const QString& f, const QString& e) {
             fifoAt(e + QStringLiteral("/pipe"));
             linkAt(f + QStringLiteral("/hicolor/16x16/actions/edit-undo.png"), e + QStringLiteral("/pipe"));
         },
         true},
        {"an icon linking to a device",
         [](const QString& f, const QString&) { linkAt(f + QStringLiteral("/hicolor/16x16/actions/edit-copy.png"), QStringLiteral("/dev/zero")); },
         true},
        {"a FIFO in a parent theme the theme's index names",
         [](const QString& f, const QString&) {
             plainTheme(f, QStringLiteral("Desk"), "Parent");
             fifoAt(f + QStringLiteral("/Parent/22x22/actions/edit-cut.png"));
         },
         true},
        {"a FIFO in a theme the toolkit does not read",
         [](const QString& f, const QString&) { fifoAt(f + QStringLiteral("/Unread/48x48/status/dialog-information.png")); },
         false},
        {"a link that leads nowhere",
         [](const QString& f, const QString& e) { linkAt(f + QStringLiteral("/hicolor/48x48/status/gone.png"), e + QStringLiteral("/gone")); },
         false},
        {"a link back up the tree",
         [](const QString& f, const QString&) { linkAt(f + QStringLiteral("/hicolor/48x48/status/loop"), f + QStringLiteral("/hicolor")); },
         false},
        {"a FIFO among the icons outside any theme", nullptr, false, QStringLiteral("tessarune-test.png")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir hostile;
        QTemporaryDir plain;
        QTemporaryDir elsewhere;
        QTemporaryDir pixmaps;
        plainTheme(hostile.path(), QStringLiteral("hicolor"));
        plainTheme(plain.path(), QStringLiteral("hicolor"));
        test::writeFile(pixmaps.filePath(QStringLiteral("plain.png")), "png");
        if (c.plant) {
            c.plant(hostile.path(), elsewhere.path());
        } else {
            fifoAt(pixmaps.filePath(c.fallbackFifo));
        }
        const Folders wanted{{hostile.path(), plain.path(), QStringLiteral(":/icons")}, {pixmaps.path()}};
        const ToolkitIconFolders::Look look = ToolkitIconFolders::look(wanted, {QStringLiteral("Desk"), QStringLiteral("hicolor")});
        const QStringList themes = c.leftOut ? QStringList{plain.path(), QStringLiteral(":/icons")} : wanted.themes;
        EXPECT_EQ(look.sound.themes, themes);
        EXPECT_EQ(look.sound.fallbacks, c.plant ? wanted.fallbacks : QStringList());
        EXPECT_EQ(look.blocking.size(), c.leftOut || !c.plant ? 1 : 0) << look.blocking.join(u' ').toStdString();
    }
}

// A later look, given what the last one listed, finds a FIFO that came since in a folder it had
// listed, and a link whose FIFO came where it leads while its own folder did not change; once they
// are gone the folder is sound again.
TEST(ToolkitIconFolders, ALaterLookFindsWhatCameSinceTheLastOne) {
    QTemporaryDir icons;
    QTemporaryDir elsewhere;
    plainTheme(icons.path(), QStringLiteral("hicolor"));
    linkAt(icons.filePath(QStringLiteral("hicolor/48x48/status/dialog-warning.png")), elsewhere.filePath(QStringLiteral("warning")));
    const Folders wanted{{icons.path()}, {}};
    const auto lookAfter = [&](const ToolkitIconFolders::Look& before) {
        return ToolkitIconFolders::look(wanted, {QStringLiteral("hicolor")}, before.listings);
    };
    const ToolkitIconFolders::Look first = ToolkitIconFolders::look(wanted, {QStringLiteral("hicolor")});
    ASSERT_EQ(first.sound.themes, wanted.themes);
    EXPECT_TRUE(first.listings.contains(icons.filePath(QStringLiteral("hicolor/48x48/status"))));

    fifoAt(icons.filePath(QStringLiteral("hicolor/48x48/status/dialog-error.png")));
    const ToolkitIconFolders::Look fifoCame = lookAfter(first);
    EXPECT_TRUE(fifoCame.sound.themes.isEmpty());
    EXPECT_EQ(fifoCame.blocking, QStringList{icons.filePath(QStringLiteral("hicolor/48x48/status/dialog-error.png"))});
    ASSERT_TRUE(QFile::remove(icons.filePath(QStringLiteral("hicolor/48x48/status/dialog-error.png"))));
    const ToolkitIconFolders::Look fifoGone = lookAfter(fifoCame);
    EXPECT_EQ(fifoGone.sound.themes, wanted.themes);

    fifoAt(elsewhere.filePath(QStringLiteral("warning")));
    const ToolkitIconFolders::Look linkLeadsToAFifo = lookAfter(fifoGone);
    EXPECT_TRUE(linkLeadsToAFifo.sound.themes.isEmpty());
    EXPECT_EQ(linkLeadsToAFifo.blocking, QStringList{icons.filePath(QStringLiteral("hicolor/48x48/status/dialog-warning.png"))});
}

// Guarded, the toolkit is given the sound folder alone: its own look-up of an icon comes back at
// once. A context menu asked for is held until a look is taken, then handed to its widget; one
// asked for by a widget gone meanwhile is dropped. A dialog shown has the folders looked at again.
TEST(ToolkitIconFolders, TheToolkitIsGivenOnlySoundFoldersAndAHeldContextMenuOpensOnceLooked) {
    QTemporaryDir hostile;
    QTemporaryDir plain;
    plainTheme(plain.path(), QStringLiteral("hicolor"));
    plainTheme(hostile.path(), QStringLiteral("hicolor"));
    QDir().mkpath(hostile.filePath(QStringLiteral("hicolor/16x16/actions")));
    test::UnwrittenFifo icon(hostile.filePath(QStringLiteral("hicolor/16x16/actions/edit-undo.png")));
    const ToolkitThemeFolders folders({hostile.path(), plain.path()}, {plain.path()});

    ToolkitIconFolders guard;
    guard.guard();
    EXPECT_EQ(guard.given(), (Folders{{QStringLiteral(":/icons")}, {QStringLiteral(":/icons")}})) << "none until looked";
    ASSERT_TRUE(test::spinUntil([&] { return guard.given().themes == QStringList{plain.path()}; }));
    EXPECT_EQ(guard.given().fallbacks, QStringList{plain.path()});
    QElapsedTimer lookingUp;
    lookingUp.start();
    EXPECT_TRUE(QIcon::fromTheme(QStringLiteral("edit-undo")).pixmap(16).isNull());
    EXPECT_LT(lookingUp.elapsed(), 2000);

    QLineEdit field;
    field.resize(200, 30);
    QContextMenuEvent asked(QContextMenuEvent::Keyboard, QPoint(5, 5), field.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&field, &asked);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "held until looked";
    ASSERT_TRUE(test::spinUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    QApplication::activePopupWidget()->close();

    std::optional<QLineEdit> gone(std::in_place);
    QContextMenuEvent dropped(QContextMenuEvent::Keyboard, QPoint(5, 5), QPoint(5, 5));
    QApplication::sendEvent(&*gone, &dropped);
    gone.reset();
    bool looked = false;
    guard.whenChecked(nullptr, [&] { looked = true; });
    ASSERT_TRUE(test::spinUntil([&] { return looked; }));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // A FIFO that comes in the plain folder is found once a window is shown.
    QDir().mkpath(plain.filePath(QStringLiteral("hicolor/22x22/actions")));
    test::UnwrittenFifo later(plain.filePath(QStringLiteral("hicolor/22x22/actions/edit-redo.png")));
    QDialog dialog;
    dialog.show();
    EXPECT_TRUE(test::spinUntil([&] { return guard.given().themes == QStringList{QStringLiteral(":/icons")}; }));
    EXPECT_EQ(icon.rescues() + later.rescues(), 0) << "the toolkit waited on a FIFO";
}

// A dialog reads its icons as it is made, where nothing can wait for a look on a worker: a message
// box its warning sign, the file dialog its own warning box for a name that is not there. As any
// dialog is made the folders are looked at there and then, so a FIFO that came after the last look
// is never opened. The program's own boxes come from one factory, their texts never read as markup.
TEST(ToolkitIconFolders, EveryDialogIsMadeWithTheFoldersLookedAtAsItIsMade) {
    QTemporaryDir hostile;
    QTemporaryDir plain;
    plainTheme(plain.path(), QStringLiteral("hicolor"));
    plainTheme(hostile.path(), QStringLiteral("hicolor"));
    const ToolkitThemeFolders folders({hostile.path(), plain.path()}, {plain.path()});
    ToolkitIconFolders guard;
    guard.guard();
    const auto bothSound = [&] {
        return guard.given().themes == QStringList{hostile.path(), plain.path()};
    };
    ASSERT_TRUE(test::spinUntil(bothSound));

    {
        test::UnwrittenFifo warning(hostile.filePath(QStringLiteral("hicolor/48x48/status/dialog-warning.png")));
        QMessageBox box(QMessageBox::Warning, QStringLiteral("title"), QStringLiteral("text"));
        EXPECT_EQ(guard.given().themes, QStringList{plain.path()}) << "looked at as the box was made";
        EXPECT_EQ(warning.rescues(), 0) << "the box waited on a FIFO";
    }
    ASSERT_TRUE(QFile::remove(hostile.filePath(QStringLiteral("hicolor/48x48/status/dialog-warning.png"))));
    guard.lookNow();
    ASSERT_TRUE(bothSound());

    // The file dialog's own box. It was shown after the last look, and the FIFO came after its own.
    QFileDialog dialog(nullptr, QStringLiteral("choose"), plain.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.show();
    ASSERT_TRUE(test::spinUntil(bothSound));
    test::UnwrittenFifo warning(hostile.filePath(QStringLiteral("hicolor/48x48/status/dialog-warning.png")));
    bool warned = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            warned = true;
            box->reject();
        }
    });
    closer.start(10);
    dialog.selectFile(plain.filePath(QStringLiteral("not-there.png")));
    // As its Open button does; it warns in a box of its own, waited for in a loop of its own.
    ASSERT_TRUE(QMetaObject::invokeMethod(&dialog, "accept", Qt::DirectConnection));
    EXPECT_TRUE(warned);
    EXPECT_EQ(guard.given().themes, QStringList{plain.path()});
    EXPECT_EQ(warning.rescues(), 0) << "the file dialog's box waited on a FIFO";

    const QString markup = QStringLiteral("<b>name</b>");
    std::unique_ptr<QMessageBox> own(MessageBoxes::make(QMessageBox::Warning, QStringLiteral("t"), markup, markup));
    EXPECT_EQ(own->icon(), QMessageBox::Warning);
    EXPECT_EQ(own->textFormat(), Qt::PlainText);
    auto* informative = own->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(informative, nullptr);
    EXPECT_EQ(informative->textFormat(), Qt::PlainText);
    EXPECT_EQ(warning.rescues(), 0);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(own.get())->text(QAccessible::Name), markup)
        << "readers name the box by its question, not by its title";
}
