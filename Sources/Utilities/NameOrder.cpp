/*
 * Orders names with two collators that take the default locale at construction, so a later change
 * of locale needs a new object.
 */
#include "Utilities/NameOrder.hpp"

#include <QLocale>

namespace tessarune {

NameOrder::NameOrder()
    : m_insensitive(QLocale())
    , m_sensitive(QLocale()) {
    m_insensitive.setNumericMode(true);
    m_insensitive.setCaseSensitivity(Qt::CaseInsensitive);
    m_sensitive.setNumericMode(true);
    m_sensitive.setCaseSensitivity(Qt::CaseSensitive);
}

int NameOrder::compare(const QString& a, const QString& b) const {
    // "file2" and "File2" give 0 here and go on to the case-sensitive collator.
    if (const int c = m_insensitive.compare(a, b)) {
        return c;
    }
    return m_sensitive.compare(a, b);
}

} // namespace tessarune
