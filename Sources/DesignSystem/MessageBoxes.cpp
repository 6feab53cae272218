#include "DesignSystem/MessageBoxes.hpp"

#include "DesignSystem/ToolkitIconFolders.hpp"

#include <QLabel>

namespace tessarune::MessageBoxes {

QMessageBox* make(QMessageBox::Icon icon, const QString& title, const QString& text, const QString& informative,
                  QWidget* parent) {
    ToolkitIconFolders::shared().lookNow();
    auto* box = new QMessageBox(parent);
    box->setIcon(icon);
    box->setWindowTitle(title);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    // Readers name a window by its title, which for a box is the program's name or nothing: a box is
    // named by what it asks or says.
    box->setAccessibleName(text);
    if (!informative.isEmpty()) {
        box->setInformativeText(informative);
        // The box's own text format does not reach this label.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::PlainText);
        }
    }
    return box;
}

} // namespace tessarune::MessageBoxes
