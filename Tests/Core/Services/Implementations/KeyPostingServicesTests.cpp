#include "Utilities/Logging/LogSink.hpp"
#include "Core/Services/Implementations/CGEventPostService.hpp"
#include "Core/Services/Implementations/PasteboardTextInputService.hpp"
#include "Platform/Fake/FakeClipboard.hpp"
#include "Platform/Fake/FakeKeyEventPoster.hpp"
#include "Support/TestEnvironment.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

using Posted = FakeKeyEventPoster::Posted;

const QString bundleIDLine = u"post(_:to:.bundleID) — v0.1 では frontmost と同等動作 bundleID=com.example.editor"_qs;

void expectCreationFailure(QCoro::Task<>&& task) {
    try {
        test::awaitTask(std::move(task));
        ADD_FAILURE() << "no error";
    } catch (const KeyComboError& error) {
        EXPECT_EQ(error.kind(), KeyComboError::Kind::cgEventCreationFailed);
    }
}

} // namespace

TEST(CGEventPostServiceTest, PostsTheKeyWithTheStoredFlagsUnchanged) {
    const KeyCombo combos[] = {
        {0, 0x100000},                          // Command-A
        {0, 0x120000 | 0x10000 | 0x800 | 0x8}, // Caps Lock and stray bits stay
        {9, 0xFFFFFFFFFFFFFFFFull},
        {49, 0},
    };
    for (const KeyCombo& combo : combos) {
        auto poster = std::make_shared<FakeKeyEventPoster>();
        LogCapture log;
        test::awaitTask(CGEventPostService(poster).post(combo, PostTarget::frontmost()));
        EXPECT_EQ(poster->posted, (std::vector<Posted>{{combo.keyCode(), combo.modifiersRaw()}}))
            << combo.keyCode() << " " << combo.modifiersRaw();
        EXPECT_EQ(log.countContaining(u"post(_:to:"_qs), 0);
    }
}

TEST(CGEventPostServiceTest, ANamedApplicationIsLoggedThenTheKeyGoesToTheFocusedWindow) {
    auto poster = std::make_shared<FakeKeyEventPoster>();
    LogCapture log;
    int linesWhenPosted = -1;
    poster->onPost = [&](const Posted&) { linesWhenPosted = log.count(bundleIDLine, u"cgeventpost"_qs); };

    test::awaitTask(CGEventPostService(poster).post(KeyCombo(1, 0x100000), PostTarget::bundleID(u"com.example.editor"_qs)));

    EXPECT_EQ(poster->posted, (std::vector<Posted>{{1, 0x100000}}));
    EXPECT_EQ(linesWhenPosted, 1);
    ASSERT_EQ(log.count(bundleIDLine), 1);
    const auto entries = log.entries();
    const auto line = std::find_if(entries.begin(), entries.end(), [](const LogEntry& e) { return e.message == bundleIDLine; });
    EXPECT_EQ(line->type, QtInfoMsg);
    EXPECT_TRUE(line->category.endsWith(u".cgeventpost"_qs)) << line->category.toStdString();
}

TEST(CGEventPostServiceTest, APosterThatCannotPostFailsTheCall) {
    for (const PostTarget& target : {PostTarget::frontmost(), PostTarget::bundleID(u"com.example.editor"_qs)}) {
        auto poster = std::make_shared<FakeKeyEventPoster>();
        poster->failing = true;
        expectCreationFailure(CGEventPostService(poster).post(KeyCombo(0, 0x100000), target));
        EXPECT_TRUE(poster->posted.empty());
    }
}

TEST(PasteboardTextInputServiceTest, ReplacesTheClipboardThenPastesWithCommandV) {
    for (const QString& text : {u"日本語 ✓"_qs, QString()}) {
        auto clipboard = std::make_shared<FakeClipboard>();
        clipboard->content = u"earlier"_qs;
        auto poster = std::make_shared<FakeKeyEventPoster>();
        std::optional<QString> clipboardWhenPosted;
        poster->onPost = [&](const Posted&) { clipboardWhenPosted = clipboard->content; };

        test::awaitTask(PasteboardTextInputService(clipboard, poster).input(text));

        EXPECT_EQ(poster->posted, (std::vector<Posted>{{9, 0x100000}}));
        EXPECT_EQ(clipboardWhenPosted, text);
        // The text stays; nothing of the earlier content comes back.
        EXPECT_EQ(clipboard->content, text);
        EXPECT_EQ(clipboard->writeCount, 1);
    }
}

TEST(PasteboardTextInputServiceTest, AFailedPasteLeavesTheTextOnTheClipboard) {
    auto clipboard = std::make_shared<FakeClipboard>();
    clipboard->content = u"earlier"_qs;
    auto poster = std::make_shared<FakeKeyEventPoster>();
    poster->failing = true;

    expectCreationFailure(PasteboardTextInputService(clipboard, poster).input(u"hello"_qs));

    EXPECT_EQ(clipboard->content, u"hello"_qs);
    EXPECT_TRUE(poster->posted.empty());
}
