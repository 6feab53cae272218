/*
 * Imports icon content into an Icons folder and resolves stored icons back to file paths, using
 * real files below the temporary test root. An import writes the given bytes under a new UUID name
 * and returns an icon holding that name, which url then turns into a path if the file exists. The
 * tests cover the choice of extension, the typed error when the folder cannot be made, and the
 * names that url must refuse.
 */
#include "Data/Stores/SVGIconStore.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/UuidText.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

QString root() {
    return test::TemporaryXdgFolders::root();
}

// Creates a file as if the user had picked it and returns its path. Missing parent folders are
// made first. The open is checked with EXPECT because ASSERT needs a function that returns void.
QString picked(const QString& name, const QByteArray& bytes = "<svg/>") {
    const QString path = root() + QStringLiteral("/picked/") + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// "<UUID>.<extension>" with a canonical upper-case UUID.
void expectNewName(const QString& name, const QString& extension) {
    ASSERT_TRUE(name.endsWith(u'.' + extension)) << name.toStdString();
    // Cuts off the extension and its dot: for svg that is four characters, which leaves the 36 of
    // the UUID from a name of 40.
    const QString uuid = name.left(name.size() - extension.size() - 1);
    ASSERT_TRUE(uuidFromText(uuid).has_value()) << name.toStdString();
    EXPECT_EQ(uuid, uuid.toUpper());
}

} // namespace

TEST(SVGIconStore, ImportWritesTheContentUnderANewNameWithTheRightExtension) {
    const SVGIconStore store;
    // A store made without a base folder puts its files below XDG_DATA_HOME.
    const QString icons = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Tessarune/Icons");
    struct Case {
        const char* picked;
        bool svg;
        const char* extension;
    };
    // SVG content gets svg whatever the picked name says. An image takes the last suffix in lower
    // case, so a.tar.GZ gives gz, and falls back to png when there is none. The leading dot of
    // .hidden does not start a suffix.
    for (const Case& c : {Case{"Drawing.SVG", true, "svg"}, Case{"drawing", true, "svg"}, Case{"weird.png", true, "svg"},
                          Case{"Photo.JPG", false, "jpg"}, Case{"noext", false, "png"}, Case{".hidden", false, "png"},
                          Case{"a.tar.GZ", false, "gz"}}) {
        SCOPED_TRACE(c.picked);
        const QString source = picked(QString::fromLatin1(c.picked), "what is on disk now");
        // These bytes differ from what was just written to the picked file, so the copy shows
        // which of the two was stored.
        const QByteArray checked(c.picked);
        const LurelIcon icon = c.svg ? store.importSVG(checked) : store.importImage(checked, source);
        const auto name = c.svg ? icon.svgFileName() : icon.imageFileName();
        ASSERT_TRUE(name);
        expectNewName(*name, QString::fromLatin1(c.extension));
        QFile copy(icons + u'/' + *name);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << "the first import makes the folders";
        EXPECT_EQ(copy.readAll(), checked) << "the content given, never the file read again by name";
        EXPECT_EQ(store.url(icon), icons + u'/' + *name);
        EXPECT_TRUE(QFile::exists(source)) << "the picked file stays";
    }
    // Equal content imported twice still gets two names, so one icon's file is not shared with the
    // other.
    EXPECT_NE(store.importSVG("<svg/>").svgFileName(), store.importSVG("<svg/>").svgFileName());
}

TEST(SVGIconStore, FailuresAreTyped) {
    // A plain file stands where the base folder should be, so no Icons folder can be made below
    // it.
    QFile blocker(root() + QStringLiteral("/blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        SVGIconStore(root() + QStringLiteral("/blocked")).importImage("png", QStringLiteral("p.png"));
        // Reached only when the import throws nothing.
        FAIL();
    } catch (const SVGIconError& error) {
        EXPECT_EQ(error.kind(), SVGIconError::Kind::directoryCreationFailed);
        EXPECT_EQ(error.path(), root() + QStringLiteral("/blocked/Icons"));
    }
}

TEST(SVGIconStore, UrlResolvesOnlyPlainNamesOfExistingFilesAndCreatesNothing) {
    const QString base = root() + QStringLiteral("/base");
    const SVGIconStore store(base);
    EXPECT_EQ(store.url(LurelIcon::svg(QStringLiteral("a.svg"))), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(base)) << "a lookup makes no folder";

    const LurelIcon imported = store.importImage("png", QStringLiteral("p.png"));
    EXPECT_EQ(store.url(imported), base + QStringLiteral("/Icons/") + *imported.imageFileName());
    // The file name alone decides: an svg icon that names a png file still resolves.
    EXPECT_EQ(store.url(LurelIcon::svg(*imported.imageFileName())), base + QStringLiteral("/Icons/") + *imported.imageFileName());
    // These kinds carry the same text, but for them it is not a file name, so the existing file
    // must not be found.
    for (const LurelIcon& other : {LurelIcon::sfSymbol(*imported.imageFileName()), LurelIcon::emoji(*imported.imageFileName()),
                                   LurelIcon::appIcon(*imported.imageFileName())}) {
        EXPECT_EQ(store.url(other), std::nullopt);
    }
    QFile::remove(base + QStringLiteral("/Icons/") + *imported.imageFileName());
    EXPECT_EQ(store.url(imported), std::nullopt) << "deleted file";

    // Stored names that would reach outside the folder, or name the folder itself.
    picked(QStringLiteral("secret.png"));
    // The targets outside the folder and in its subfolder really exist, so an empty answer comes
    // from refusing the name and not from a missing file.
    QFile outside(base + QStringLiteral("/outside.svg"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    QDir().mkpath(base + QStringLiteral("/Icons/sub"));
    QFile nested(base + QStringLiteral("/Icons/sub/n.svg"));
    ASSERT_TRUE(nested.open(QIODevice::WriteOnly));
    nested.close();
    for (const QString& name :
         {QStringLiteral("../outside.svg"), QStringLiteral("../../picked/secret.png"), root() + QStringLiteral("/picked/secret.png"),
          QStringLiteral("sub/n.svg"), QStringLiteral(".."), QStringLiteral("."), QString(), QStringLiteral("sub"),
          QStringLiteral("n.svg") + QChar(0) + QStringLiteral("x")}) {
        // The name sub passes as a plain name and exists, but it is a folder, so existence alone
        // is not enough. The last name holds a null character, where a C file call would stop
        // reading.
        EXPECT_EQ(store.url(LurelIcon::svg(name)), std::nullopt) << name.toStdString();
        EXPECT_EQ(store.url(LurelIcon::image(name)), std::nullopt) << name.toStdString();
    }
}
