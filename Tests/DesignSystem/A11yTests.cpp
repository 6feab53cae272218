/*
 * Checks the accessibility helpers on real Qt widgets: identifier texts, names and roles given to
 * widgets, and messages announced to screen readers. Identifiers are constants or are built from a
 * prefix and a value, and applying one makes the widget findable by that name. An announcement
 * becomes a child element of the window only once the event loop runs. The message tests therefore
 * call processEvents between announcing and looking, and place withdraw before or after it to
 * cover both states.
 */
#include "DesignSystem/A11y.hpp"
#include "DesignSystem/A11yAnnouncement.hpp"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tessarune;

TEST(A11yTest, IdentifiersAreTheExactTexts) {
    // The texts are written out in full, so a changed constant fails here. They cannot be derived
    // from the constants' names: triggerAdd reads settings.triggerSection.add, and
    // actionLibraryPick ends in actionLibrary.
    const std::pair<QString, const char*> rows[] = {
        {A11y::menuBar::label, "menuBar.label"},
        {A11y::about::discord, "about.discord"},
        {A11y::onboarding::grantPermission, "onboarding.grantPermission"},
        {A11y::settings::appearancePreview, "settings.appearance.preview"},
        {A11y::settings::menuColumnAdd, "settings.menuColumn.add"},
        {A11y::settings::triggerAdd, "settings.triggerSection.add"},
        {A11y::settings::triggerRecorder, "settings.triggerSection.recorder"},
        {A11y::settings::triggerAddMenu, "settings.triggerSection.addMenu"},
        {A11y::settings::actionLibraryPick, "settings.inspector.actionLibrary"},
        {A11y::settings::actionSaveToLibrary, "settings.inspector.actionSaveToLibrary"},
        {A11y::settings::menuCreateSheet, "settings.menuCreate.sheet"},
        {A11y::settings::selectionKey, "settings.inspector.selectionKey"},
        {A11y::settings::iconPickerTrigger, "settings.iconPicker.trigger"},
        {A11y::logViewer::reload, "logViewer.reload"},
        {A11y::feedback::button, "feedback.button"},
        {A11y::sidebar::newTab, "sidebar.newTab"},
        {A11y::toolbar::splitVertical, "toolbar.splitVertical"},
        {A11y::lurelRing::root, "lurelRing.root"},
        {A11y::lurelRing::core, "lurelRing.core"},
        {A11y::lurelSubMenu::root, "lurelSubMenu.root"},
    };
    for (const auto& [identifier, text] : rows) {
        EXPECT_EQ(identifier, QString::fromLatin1(text));
    }
}

TEST(A11yTest, BuildersAppendTheirValueInDecimalOrAsGiven) {
    EXPECT_EQ(A11y::lurelRing::item(3), QStringLiteral("lurelRing.item.3"));
    EXPECT_EQ(A11y::lurelRing::item(11), QStringLiteral("lurelRing.item.11"));
    // A negative number is not refused or clamped; its sign goes into the text.
    EXPECT_EQ(A11y::lurelRing::item(-1), QStringLiteral("lurelRing.item.-1"));
    EXPECT_EQ(A11y::lurelSubMenu::item(0), QStringLiteral("lurelSubMenu.item.0"));
    EXPECT_EQ(A11y::settings::menuListRow(0), QStringLiteral("settings.menuList.row.0"));
    // An empty id leaves the prefix with its final dot.
    EXPECT_EQ(A11y::settings::menuRow(QString()), QStringLiteral("settings.menuColumn.row."));
    const QString id = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000F");
    // The id is appended unchanged, with its upper-case letters and hyphens.
    EXPECT_EQ(A11y::settings::menuRow(id), QStringLiteral("settings.menuColumn.row.") + id);
    EXPECT_EQ(A11y::settings::triggerMode(id), QStringLiteral("settings.triggerSection.mode.") + id);
    EXPECT_EQ(A11y::settings::triggerDelete(id), QStringLiteral("settings.triggerSection.delete.") + id);
}

TEST(A11yTest, ApplyingAnIdentifierNamesTheWidget) {
    QWidget root;
    auto* core = new QWidget(&root);
    A11y::apply(core, A11y::lurelRing::core);
    // The search goes by object name, so this shows where apply puts the identifier.
    EXPECT_EQ(root.findChild<QWidget*>(QStringLiteral("lurelRing.core")), core);
    A11y::apply(nullptr, A11y::lurelRing::core); // nothing to name, nothing happens
}

// A scroll area that holds the keys of the list inside it is a list to a reader, also when a reader
// had asked about it before; it keeps its name and its children.
TEST(A11yTest, ARoleGivenToAWidgetIsWhatAReaderIsTold) {
    QScrollArea area;
    area.setAccessibleName(QStringLiteral("Items"));
    // Asking for the role first matters: Qt keeps the interface it made for a widget, and a role
    // set afterwards must still reach a reader who asks again.
    ASSERT_NE(QAccessible::queryAccessibleInterface(&area)->role(), QAccessible::List);
    A11y::setRole(&area, QAccessible::List);
    // The interface is fetched anew, so the test does not depend on whether setRole keeps or
    // replaces the earlier one.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&area);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::List);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Items"));
    EXPECT_GT(accessible->childCount(), 0) << "its viewport";
}

// Two messages of one turn of the event loop (a page that moves on at once) are told once, with the
// later text: a reader reads the name as it takes each showing, and would hear the later one twice.
TEST(A11yTest, MessagesOfOneTurnAreToldOnceWithTheLatest) {
    // Counts how often an announcement element is shown. Installed on the application, it sees the
    // events of every widget, so the test needs no pointer to the element beforehand and has to
    // pick it out by object name.
    class ShowCount final : public QObject {
    public:
        int shown = 0;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show && watched->objectName() == QStringLiteral("a11y.announcement")) {
                ++shown;
            }
            // False lets the event go on to its receiver; true would swallow it and change what is
            // being tested.
            return false;
        }
    };
    QWidget window;
    window.show();
    ShowCount count;
    qApp->installEventFilter(&count);
    // Both messages are given before the event loop runs again, which puts them in the same turn.
    A11y::announce(&window, QStringLiteral("first page"));
    A11y::announce(&window, QStringLiteral("second page"));
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&count);
    auto* announcer = window.findChild<QWidget*>(QStringLiteral("a11y.announcement"));
    ASSERT_NE(announcer, nullptr);
    // One showing for two messages: the second replaced the text before anything was shown.
    EXPECT_EQ(count.shown, 1);
    EXPECT_TRUE(announcer->isVisible());
    EXPECT_EQ(announcer->accessibleName(), QStringLiteral("second page"));
}

// A message that no longer holds is taken back: once told, its element leaves the tree; still to be
// told, it is not told. Other messages are told as before.
TEST(A11yTest, AMessageTakenBackLeavesTheTree) {
    QWidget window;
    window.show();
    // Counts the elements that carry exactly this message. They share one object name, so only the
    // accessible name tells them apart.
    const auto named = [&](const QString& message) {
        int count = 0;
        for (QWidget* element : window.findChildren<QWidget*>(QStringLiteral("a11y.announcement"))) {
            count += element->accessibleName() == message ? 1 : 0;
        }
        return count;
    };
    A11y::announce(&window, QStringLiteral("refused"));
    QCoreApplication::processEvents();
    ASSERT_EQ(named(QStringLiteral("refused")), 1);
    // Withdrawing goes by the text of the message, so another text leaves this one in place.
    A11y::withdraw(&window, QStringLiteral("another"));
    EXPECT_EQ(named(QStringLiteral("refused")), 1);
    A11y::withdraw(&window, QStringLiteral("refused"));
    // No events are processed in between, so the element must be gone, or at least renamed, as
    // soon as withdraw returns.
    EXPECT_EQ(named(QStringLiteral("refused")), 0);

    A11y::announce(&window, QStringLiteral("refused again"));
    // Withdrawn in the same turn, before any element could show it. Running the event loop
    // afterwards must not bring it back.
    A11y::withdraw(&window, QStringLiteral("refused again"));
    QCoreApplication::processEvents();
    EXPECT_EQ(named(QStringLiteral("refused again")), 0);
    // A withdrawal affects only its own message, and the window can still announce the next one.
    A11y::announce(&window, QStringLiteral("saved"));
    QCoreApplication::processEvents();
    EXPECT_EQ(named(QStringLiteral("saved")), 1);
}
