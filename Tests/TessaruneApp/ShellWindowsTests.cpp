/*
 * Tests the activation policy and the message-box alerts on real Qt widgets. The policy turns
 * regular with the first visible titled window and accessory with the last one gone, and a reopen
 * asks the bridge for Settings only when no such window is visible. The alert tests start a
 * coroutine that presents the box, run the event loop until it is up, operate it as a user would,
 * and wait for the button code to come back.
 */
#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/ActivationPolicy.hpp"
#include "TessaruneApp/AlertPresenter.hpp"
#include "TessaruneApp/AppWindowBridge.hpp"
#include "Utilities/Logging/LogSink.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tessarune;

TEST(ActivationPolicy, FollowsTheVisibleTitledWindowsAndAnswersReopen) {
    AppWindowBridge bridge;
    std::vector<quint64> activated;
    // Records the id it is handed instead of activating a window, so the test can count
    // activations.
    ActivationPolicy policy(bridge, [&](quint64 id) {
        activated.push_back(id);
        return true;
    });
    policy.start();
    LogCapture log;

    // A frameless panel (like the ring) never counts.
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    panel.show();
    test::drainEvents();
    EXPECT_EQ(policy.policy(), ActivationPolicy::Policy::accessory);
    EXPECT_FALSE(policy.hasVisibleTitledWindow());

    QWidget first;
    first.show();
    test::drainEvents();
    EXPECT_EQ(policy.policy(), ActivationPolicy::Policy::regular);
    ASSERT_EQ(activated.size(), 1u) << "brought to the front when it becomes regular";
    EXPECT_EQ(log.count(QStringLiteral("Activation policy → regular")), 1);

    QWidget second;
    second.show();
    test::drainEvents();
    // The second window is still visible, so closing the first one leaves the policy regular.
    first.close();
    test::drainEvents();
    EXPECT_EQ(policy.policy(), ActivationPolicy::Policy::regular);
    EXPECT_EQ(activated.size(), 1u) << "already regular: not activated again";

    // A second launch while a window is visible opens nothing new.
    int requests = 0;
    QObject::connect(&bridge, &AppWindowBridge::settingsOpenCountChanged, [&] { ++requests; });
    // The answer is true with or without a visible window; the difference lies in whether Settings
    // is requested. A request would come from the event loop, so the loop is drained before the
    // count is checked. Otherwise 0 would prove nothing.
    EXPECT_TRUE(policy.shouldHandleReopen(policy.hasVisibleTitledWindow()));
    test::drainEvents();
    EXPECT_EQ(requests, 0);

    second.close();
    test::drainEvents();
    EXPECT_EQ(policy.policy(), ActivationPolicy::Policy::accessory);
    EXPECT_EQ(activated.size(), 1u) << "switching to accessory activates nothing";
    EXPECT_FALSE(ActivationPolicy::shouldTerminateAfterLastWindowClosed());

    EXPECT_TRUE(policy.shouldHandleReopen(policy.hasVisibleTitledWindow()));
    EXPECT_EQ(requests, 0) << "requested from the event loop, after the answer";
    test::drainEvents();
    EXPECT_EQ(requests, 1);
}

namespace {

// The list of top-level widgets also holds hidden ones, so the visibility test keeps out a box
// that was closed but not deleted yet.
QMessageBox* openAlert() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// Copies the answer out once the box is closed; until then it stays empty. The text is taken by
// value because it must survive the first wait, while alerts and answer are references that must
// outlive the coroutine.
QCoro::Task<> presentInto(MessageBoxAlertPresenter& alerts, AlertText text, std::optional<int>& answer) {
    auto presenting = alerts.present(std::move(text));
    answer = co_await presenting;
}

} // namespace

TEST(MessageBoxAlertPresenter, AnswersTheButtonsCodeAndEscapeGivesTheThird) {
    const AlertText text{QStringLiteral("Message"), QStringLiteral("Details"),
                         {QStringLiteral("Open"), QStringLiteral("Relaunch"), QStringLiteral("Later")}};
    struct Case {
        const char* name;
        std::function<void(QMessageBox&)> answer;
        int code;
    };
    // Codes count up from 1000 in the order the button texts are given: Open 1000, Relaunch 1001,
    // Later 1002. Escape and closing the box also give 1002, though nobody clicked Later.
    const std::vector<Case> cases{
        {"first button", [](QMessageBox& box) { box.buttons().at(0)->click(); }, 1000},
        {"second button", [](QMessageBox& box) {
             // Looked up by its text, so this case does not rest on the order in which the box
             // lists its buttons.
             for (QAbstractButton* button : box.buttons()) {
                 if (button->text() == QStringLiteral("Relaunch")) {
                     button->click();
                 }
             }
         }, 1001},
        {"escape", [](QMessageBox& box) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&box, &escape);
         }, 1002},
        {"closed", [](QMessageBox& box) { box.close(); }, 1002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxAlertPresenter alerts;
        std::optional<int> answer;
        // Runs up to its first wait and returns with the answer still empty, so the loop below can
        // bring up the box and press a button in it.
        auto presenting = presentInto(alerts, text, answer);
        ASSERT_TRUE(test::spinUntil([] { return openAlert() != nullptr; }));
        EXPECT_FALSE(answer) << "shown without blocking";
        QMessageBox* box = openAlert();
        EXPECT_EQ(box->text(), QStringLiteral("Message"));
        c.answer(*box);
        ASSERT_TRUE(test::spinUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.code);
        // Lets the closed box go before the next case looks for an open one.
        test::drainEvents();
    }
}

// An error or a path may hold what looks like markup: it is shown as it is.
TEST(MessageBoxAlertPresenter, ShowsItsTextsAsPlainText) {
    const QString message = QStringLiteral("Cannot open <b>menus</b> <img src=\"/etc/passwd\">");
    const QString informative = QStringLiteral("/home/u/<a href=\"x\">data</a>/menus.sqlite: disk I/O error");
    MessageBoxAlertPresenter alerts;
    std::optional<int> answer;
    auto presenting = presentInto(alerts, AlertText{message, informative, {QStringLiteral("OK")}}, answer);
    ASSERT_TRUE(test::spinUntil([] { return openAlert() != nullptr; }));
    QMessageBox* box = openAlert();
    int shown = 0;
    for (const QLabel* label : box->findChildren<QLabel*>()) {
        // The labels are found by their text, as the box may hold others. The count of 2
        // afterwards makes sure that both texts were found; without it the loop could pass having
        // checked nothing.
        if (label->text() == message || label->text() == informative) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
            ++shown;
        }
    }
    EXPECT_EQ(shown, 2);
    // The box is answered so that the coroutine ends while the presenter and answer it refers to
    // still exist.
    box->buttons().at(0)->click();
    ASSERT_TRUE(test::spinUntil([&] { return answer.has_value(); }));
    test::drainEvents();
}
