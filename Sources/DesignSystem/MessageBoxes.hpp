#pragma once

#include <QMessageBox>
#include <QString>

namespace tessarune {

// The one place the program makes its message boxes. A box reads its icon from the desktop's theme as
// it is set, on the main thread, where a file that blocks would hold the program for good: the
// toolkit's icon folders are looked at first. Its texts are never read as markup (they carry names
// and the system's reasons), the informative text included, and readers name it by its text (its
// question), not by its title. Main thread.
namespace MessageBoxes {

QMessageBox* make(QMessageBox::Icon icon, const QString& title, const QString& text,
                  const QString& informative = {}, QWidget* parent = nullptr);

} // namespace MessageBoxes

} // namespace tessarune
