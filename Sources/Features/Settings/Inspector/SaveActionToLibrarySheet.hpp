#pragma once

#include "Data/Models/LurelIcon.hpp"

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace tessarune {

// The small form that names the current action for the library. It only collects the name: `onSave`
// gets it trimmed of blanks, "保存" stays disabled while it is blank, and Return does nothing.
class SaveActionToLibrarySheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 280;
    static constexpr int padding = 14;

    SaveActionToLibrarySheet(const QString& defaultName, const LurelIcon& defaultIcon,
                             std::function<void(const QString&)> onSave, std::function<void()> onCancel,
                             QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QLineEdit* m_name;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

} // namespace tessarune
