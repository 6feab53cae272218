#include "TessaruneApp/AlertPresenter.hpp"

#include "DesignSystem/MessageBoxes.hpp"
#include "DesignSystem/ToolkitIconFolders.hpp"

#include <QAbstractButton>
#include <QFuture>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPromise>
#include <QPushButton>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace tessarune {

QCoro::Task<int> MessageBoxAlertPresenter::present(AlertText alert) {
    // The box takes its icon from the desktop's theme as it is made.
    co_await ToolkitIconFolders::shared().checked();
    // Alerts carry text the program did not write (a database error, a path): never read as markup.
    auto* box = MessageBoxes::make(QMessageBox::Information, QString(), alert.message, alert.informative);
    box->setAttribute(Qt::WA_DeleteOnClose);
    std::vector<QPushButton*> buttons;
    for (qsizetype i = 0; i < alert.buttons.size() && i < 3; ++i) {
        const auto role = i == 0 ? QMessageBox::AcceptRole : (i == 1 ? QMessageBox::ActionRole : QMessageBox::RejectRole);
        buttons.push_back(box->addButton(alert.buttons.at(i), role));
    }
    if (!buttons.empty()) {
        box->setDefaultButton(buttons.front());
        // Escape (and closing the box) give the last button, the "later" answer.
        box->setEscapeButton(buttons.back());
    }

    auto promise = std::make_shared<QPromise<int>>();
    QFuture<int> answered = promise->future();
    promise->start();
    QObject::connect(box, &QMessageBox::buttonClicked, box, [promise, buttons](QAbstractButton* clicked) {
        int code = AlertPresenter::thirdButton;
        for (size_t i = 0; i < buttons.size(); ++i) {
            if (buttons[i] == clicked) {
                code = AlertPresenter::firstButton + int(i);
            }
        }
        promise->addResult(code);
        promise->finish();
    });
    QObject::connect(box, &QObject::destroyed, [promise] {
        if (promise->future().resultCount() == 0) {
            promise->addResult(AlertPresenter::thirdButton);
            promise->finish();
        }
    });
    box->open();
    box->raise();
    box->activateWindow();
    const int code = co_await answered;
    co_return code;
}

} // namespace tessarune
