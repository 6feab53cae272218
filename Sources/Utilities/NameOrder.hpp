#pragma once

#include <QCollator>
#include <QString>

namespace tessarune {

// Names in the order file names are listed: the current locale, letter case ignored, digits by value;
// names equal but for letter case are then ordered by letter case, so the order is total.
class NameOrder {
public:
    NameOrder();

    int compare(const QString& a, const QString& b) const;
    bool operator()(const QString& a, const QString& b) const { return compare(a, b) < 0; }

private:
    QCollator m_insensitive;
    QCollator m_sensitive;
};

} // namespace tessarune
