#pragma once

// Lists of items written as a letter and a slot ("A0 B1 C3"), with an optional explicit key in
// brackets ("A0[x]"), so that rule tables read like the examples they check.

#include "Data/Models/MenuItem.hpp"
#include "Support/DecodeFailures.hpp"

#include <QRegularExpression>
#include <QStringList>

#include <string>
#include <vector>

namespace tessarune::test {

inline QUuid letterID(const QString& letter) {
    static const QUuid space = QUuid::fromString(QStringLiteral("{6BA7B811-9DAD-11D1-80B4-00C04FD430C8}"));
    return QUuid::createUuidV5(space, letter);
}

inline MenuItem letterItem(const QString& letter, int64_t order, std::optional<QString> key = std::nullopt) {
    return MenuItem(letterID(letter), QStringLiteral("Item ") + letter, QStringLiteral("star"),
                    Action::text(letter), order, std::move(key));
}

inline std::vector<MenuItem> items(const QString& notation) {
    static const QRegularExpression pattern(QStringLiteral("^([A-Za-z]+)(-?\\d+)(?:\\[(.*)\\])?$"));
    std::vector<MenuItem> out;
    for (const QString& token : notation.split(u' ', Qt::SkipEmptyParts)) {
        const auto match = pattern.match(token);
        Q_ASSERT(match.hasMatch());
        std::optional<QString> key;
        if (match.hasCaptured(3)) {
            key = match.captured(3);
        }
        out.push_back(letterItem(match.captured(1), match.captured(2).toLongLong(), key));
    }
    return out;
}

inline QString letterOf(const QUuid& id) {
    for (char c = 'A'; c <= 'Z'; ++c) {
        const QString letter(QChar::fromLatin1(c));
        if (letterID(letter) == id) {
            return letter;
        }
    }
    return QStringLiteral("?");
}

inline std::string notation(const std::vector<MenuItem>& list) {
    QStringList parts;
    for (const MenuItem& item : list) {
        parts << letterOf(item.id()) + QString::number(item.order);
    }
    return parts.join(u' ').toStdString();
}

// A failure case whose JSON is built at run time.
struct OwnedFailure {
    std::string json;
    DecodeError::Kind kind;
    const char* path;
};

inline std::vector<DecodeFailure> borrowed(const std::vector<OwnedFailure>& owned) {
    std::vector<DecodeFailure> out;
    for (const auto& c : owned) {
        out.push_back({c.json.c_str(), c.kind, c.path});
    }
    return out;
}

} // namespace tessarune::test
