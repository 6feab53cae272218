#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace tessarune {

// An informational alert with up to three buttons.
struct AlertText {
    QString message;
    QString informative;
    QStringList buttons; // in order: answers 1000, 1001, 1002
};

// Shows alerts without blocking the event loop. Main thread only.
class AlertPresenter {
public:
    static constexpr int firstButton = 1000;
    static constexpr int secondButton = 1001;
    static constexpr int thirdButton = 1002;

    virtual ~AlertPresenter() = default;
    // Brings the program to the front, shows the alert and answers the chosen button's code;
    // Escape and closing the alert answer the third (1002).
    virtual QCoro::Task<int> present(AlertText alert) = 0;
};

// The live alerts: QMessageBox opened without exec() and awaited; their texts are plain text.
class MessageBoxAlertPresenter final : public AlertPresenter {
public:
    QCoro::Task<int> present(AlertText alert) override;
};

} // namespace tessarune
