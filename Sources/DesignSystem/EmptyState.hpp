#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace tessarune {

class LurelIconView;
class PrimaryButton;

// A placeholder for an empty area: a large symbol, a title, an optional explanation and an optional
// call to action (shown only when both its title and its action are given), centred in all the space
// it is given.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(const QString& symbol, const QString& title, std::optional<QString> message,
               std::optional<QString> actionTitle, std::function<void()> action, QWidget* parent = nullptr);

    LurelIconView* symbolView() const { return m_symbol; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* messageLabel() const { return m_message; } // null without a message
    PrimaryButton* actionButton() const { return m_button; } // null without an action

private:
    LurelIconView* m_symbol = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    PrimaryButton* m_button = nullptr;
};

} // namespace tessarune
