#include "LiveSupport.hpp"

#include "DesignSystem/A11y.hpp"
#include "Features/Settings/ActionEditors/ActionValueEditor.hpp"
#include "Features/Settings/ActionEditors/MacroStepEditor.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/MenuEditor/MenuDomainField.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

namespace reader_truth_live {

QString readerText(QObject* object, QAccessible::Text kind) {
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(object);
    return element != nullptr ? element->text(kind) : QStringLiteral("(none)");
}

// What readers were last told in `window`: the name of its notification element while that shows.
QString told(QWidget& window) {
    for (QWidget* announcer : window.findChildren<QWidget*>(QStringLiteral("a11y.announcement"), Qt::FindDirectChildrenOnly)) {
        if (announcer->isVisible()) {
            return readerText(announcer, QAccessible::Name);
        }
    }
    return QString();
}

QAbstractButton* buttonTitled(QWidget* card, const QString& tip) {
    for (QAbstractButton* button : card->findChildren<QAbstractButton*>()) {
        if (button->toolTip() == tip) {
            return button;
        }
    }
    return nullptr;
}

// A read of the browser's site that ends when the test opens its gate.
struct GatedReader {
    QTimer gate;
    std::optional<QString> answer;
    MenuDomainFieldModel::Reader reader() {
        return [this](std::optional<QString>) -> QCoro::Task<std::optional<QString>> {
            gate.setSingleShot(true);
            gate.start(std::chrono::hours(1));
            co_await qCoro(gate).waitForTimeout();
            co_return answer;
        };
    }
    void open() { gate.start(0); }
};

// The tests stay inside the namespace: a using-directive would leak its names into the other files
// of a unity batch.
// A macro's steps as a reader meets them: the text step's field is named, a delay field is described
// by its unit rather than its placeholder, and a step moved by the keys takes them along: onto the
// same move button of its new card, or the other one where it reached the end.
TEST(ReaderTruthLiveTest, AMacroStepsFieldsAreNamedAndTheKeysFollowAMovedStep) {
    KeyRecordingHub hub(nullptr, nullptr);
    std::vector<MacroStep> stored{MacroStep{Action::text(QStringLiteral("a")), 0},
                                  MacroStep{Action::text(QStringLiteral("b")), 150},
                                  MacroStep{Action::text(QStringLiteral("c")), 0}};
    QWidget window;
    ActionEditorServices services;
    services.recording = &hub;
    auto* editor = new MacroStepEditor(
        services, {[&] { return stored; }, [&](std::vector<MacroStep> steps) { stored = std::move(steps); }}, &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(editor);
    window.resize(520, 520);
    window.show();
    editor->refresh();
    ASSERT_TRUE(waitExposed(window));

    QLineEdit* text = editor->valueEditor(1)->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(readerText(text, QAccessible::Name), QStringLiteral("送るテキスト"));
    QLineEdit* delay = editor->findChild<QLineEdit*>(A11y::settings::macro::delay(1));
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(readerText(delay, QAccessible::Value), QStringLiteral("150"));
    EXPECT_EQ(readerText(delay, QAccessible::Description), QStringLiteral("ms"));

    LiveInput input;
    const QString up = QStringLiteral("上へ"), down = QStringLiteral("下へ");
    QAbstractButton* first = buttonTitled(editor->card(0), down);
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return first->hasFocus(); }));
    input.chord({key(test::macKeys::macSpace)});
    ASSERT_TRUE(waitUntil([&] { return stored[1].action == Action::text(QStringLiteral("a")); }));
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == buttonTitled(editor->card(1), down); }))
        << "the keys went with the step to its new card";
    input.chord({key(test::macKeys::macSpace)});
    ASSERT_TRUE(waitUntil([&] { return stored[2].action == Action::text(QStringLiteral("a")); }));
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == buttonTitled(editor->card(2), up); }))
        << "at the end the keys are on the step's other move button";
    EXPECT_TRUE(screenshotTo(window, test::artifactsDir() + QStringLiteral("/reader-truth-macro.png")));
}

// The read button pressed by the keys keeps them while the read runs and hands them to the apply
// button the result brings; a read started otherwise (a reader's action) is told once when it ends.
TEST(ReaderTruthLiveTest, TheSiteReadKeepsTheKeysNearAndItsResultIsHeardOnce) {
    GatedReader read;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new MenuDomainField(std::nullopt, QStringLiteral("google-chrome"), [](std::optional<QString>) {},
                                      read.reader(), &window);
    layout->addWidget(field);
    layout->addWidget(new QPushButton(QStringLiteral("next"), &window)); // a control further on
    window.resize(560, 360);
    window.show();
    ASSERT_TRUE(waitExposed(window));
    auto* readButton = window.findChild<QAbstractButton*>(QStringLiteral("settings.menuDomain.read"));
    auto* apply = window.findChild<QAbstractButton*>(QStringLiteral("settings.menuDomain.apply"));
    ASSERT_NE(readButton, nullptr);
    ASSERT_NE(apply, nullptr);

    LiveInput input;
    readButton->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return readButton->hasFocus(); }));
    read.answer = QStringLiteral("example.com");
    input.chord({key(test::macKeys::macSpace)});
    ASSERT_TRUE(waitUntil([&] { return field->model().reading(); }));
    EXPECT_EQ(QApplication::focusWidget(), readButton) << "the keys stay while the site is read";
    read.open();
    ASSERT_TRUE(waitUntil([&] { return apply->isVisible(); }));
    EXPECT_TRUE(waitUntil([&] { return apply->hasFocus(); })) << "the keys go on to the result's apply button";
    EXPECT_EQ(told(window), QString()) << "the focus tells the result";

    // Started by a reader's action, with the keys elsewhere: the failure is told, once.
    window.findChild<QPushButton*>()->setFocus(Qt::TabFocusReason);
    read.answer.reset();
    field->model().readCurrentSite();
    ASSERT_TRUE(waitUntil([&] { return field->model().reading(); }));
    read.open();
    ASSERT_TRUE(waitUntil([&] { return !field->model().reading(); }));
    EXPECT_TRUE(waitUntil([&] { return told(window) == QStringLiteral("読めませんでした（ブラウザ未起動 / 許可されず）"); }))
        << qPrintable(told(window));
    auto* announcer = window.findChild<QWidget*>(QStringLiteral("a11y.announcement"));
    ASSERT_NE(announcer, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(announcer)->role(), QAccessible::Notification);
    EXPECT_TRUE(screenshotTo(window, test::artifactsDir() + QStringLiteral("/reader-truth-site.png")));
}

} // namespace reader_truth_live
