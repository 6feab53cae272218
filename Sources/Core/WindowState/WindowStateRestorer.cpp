#include "Core/WindowState/WindowStateRestorer.hpp"

#include "Utilities/UserDefaults.hpp"

namespace tessarune {

WindowStateRestorer::WindowStateRestorer(const UserDefaults& defaults)
    : m_defaults(defaults) {}

QSizeF WindowStateRestorer::minimumSize() const {
    return QSizeF(m_defaults.doubleValue(QString(WindowStateKey::mainWindowW)).value_or(defaultWidth),
                  m_defaults.doubleValue(QString(WindowStateKey::mainWindowH)).value_or(defaultHeight));
}

} // namespace tessarune
