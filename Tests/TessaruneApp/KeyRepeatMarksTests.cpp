/*
 * Feeds hand-built key events to a KeyRepeatMarks and checks which presses come back as a copy
 * flagged auto-repeat; a null result means the event stays as it is. The tracker remembers earlier
 * events, so order matters: a release has to be passed in before the press it should affect. One
 * test runs a table of event sequences, each on a fresh tracker, and the other compares the
 * returned copy with its press field by field.
 */
#include "TessaruneApp/TessaruneApplication.hpp"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace {

constexpr quint32 spaceCode = 65;
constexpr quint32 returnCode = 36;

struct Key {
    QEvent::Type type;
    int key;
    quint32 scanCode;
    quint64 timestamp;
    // Set when the event already arrives flagged as a repeat; such a press is expected to yield
    // null, not a second copy.
    bool autoRepeat = false;
};

std::unique_ptr<QKeyEvent> event(const Key& key) {
    // Any key other than Space gets the carriage return text, so a row with a third key needs its
    // own case here.
    const QString text = key.key == Qt::Key_Space ? u" "_s : u"\r"_s;
    auto made = std::make_unique<QKeyEvent>(key.type, key.key, Qt::NoModifier, key.scanCode, 0, 0, text, key.autoRepeat);
    // The constructor takes no timestamp. Left unset it would be 0, which the last row of the
    // table expects never to match.
    made->setTimestamp(key.timestamp);
    return made;
}

} // namespace

// A press is marked as a repeat exactly when it follows the release of the same key at the same
// server time and was not marked already; a later press, another key, a press with no release
// before it or a time that is no server's stay as they are.
TEST(KeyRepeatMarks, MarksAPressThatFollowsItsKeysReleaseAtTheSameServerTime) {
    const auto press = QEvent::KeyPress;
    const auto release = QEvent::KeyRelease;
    const struct {
        const char* what;
        std::vector<Key> sequence;
        // Releases are always false. A release at 760 makes a press at 760 true, but one at 761
        // false.
        std::vector<bool> marked; // per event of the sequence
    } cases[] = {
        {"a repeat the toolkit left unmarked",
         {{press, Qt::Key_Space, spaceCode, 100}, {release, Qt::Key_Space, spaceCode, 760}, {press, Qt::Key_Space, spaceCode, 760}},
         {false, false, true}},
        {"every repeat of a hold",
         {{release, Qt::Key_Return, returnCode, 760}, {press, Qt::Key_Return, returnCode, 760},
          {release, Qt::Key_Return, returnCode, 800}, {press, Qt::Key_Return, returnCode, 800}},
         {false, true, false, true}},
        {"a fresh press after a release", {{release, Qt::Key_Space, spaceCode, 760}, {press, Qt::Key_Space, spaceCode, 761}}, {false, false}},
        {"another key at the same time", {{release, Qt::Key_Return, returnCode, 760}, {press, Qt::Key_Space, spaceCode, 760}}, {false, false}},
        {"one the toolkit marked", {{release, Qt::Key_Space, spaceCode, 760, true}, {press, Qt::Key_Space, spaceCode, 760, true}}, {false, false}},
        {"a press with no release of its own",
         {{release, Qt::Key_Space, spaceCode, 760}, {press, Qt::Key_Space, spaceCode, 760}, {press, Qt::Key_Space, spaceCode, 760}},
         {false, true, false}},
        {"events made in the program", {{release, Qt::Key_Space, spaceCode, 0}, {press, Qt::Key_Space, spaceCode, 0}}, {false, false}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        KeyRepeatMarks marks;
        // Guards the indexing of marked below against a row whose lists differ in length.
        ASSERT_EQ(row.sequence.size(), row.marked.size());
        for (size_t i = 0; i < row.sequence.size(); ++i) {
            // The event is destroyed after this statement, so the tracker cannot rely on a pointer
            // to it in the next round.
            EXPECT_EQ(marks.markedRepeat(*event(row.sequence[i])) != nullptr, row.marked[i]) << i;
        }
    }
}

TEST(KeyRepeatMarks, TheMarkedCopyIsThePressAsARepeat) {
    KeyRepeatMarks marks;
    // Built directly because event() passes zero for the modifiers and native fields, and a copy
    // that dropped them would then go unnoticed.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::KeypadModifier, returnCode, 0xff0d, 0x10, u"\r"_s);
    release.setTimestamp(4242);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::KeypadModifier, returnCode, 0xff0d, 0x10, u"\r"_s);
    press.setTimestamp(4242);
    ASSERT_EQ(marks.markedRepeat(release), nullptr);
    const std::unique_ptr<QKeyEvent> marked = marks.markedRepeat(press);
    // Stops the test here on null, since the checks below dereference the copy.
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->type(), QEvent::KeyPress);
    EXPECT_TRUE(marked->isAutoRepeat());
    EXPECT_EQ(marked->key(), Qt::Key_Return);
    EXPECT_EQ(marked->modifiers(), Qt::KeypadModifier);
    EXPECT_EQ(marked->nativeScanCode(), returnCode);
    EXPECT_EQ(marked->nativeVirtualKey(), 0xff0du);
    EXPECT_EQ(marked->nativeModifiers(), 0x10u);
    EXPECT_EQ(marked->text(), u"\r"_s);
    EXPECT_EQ(marked->timestamp(), 4242u);
}
