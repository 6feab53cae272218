#pragma once

#include <QString>
#include <QUuid>

namespace tessarune {

// The record that something was just copied inside a window; a fresh id for every copy, so that
// copying the same thing twice gives two notices.
struct CopyNotice {
    QUuid id;
    QString name; // what was copied, as shown

    static CopyNotice make(const QString& name) { return {QUuid::createUuid(), name}; }
    friend bool operator==(const CopyNotice&, const CopyNotice&) = default;
};

} // namespace tessarune
