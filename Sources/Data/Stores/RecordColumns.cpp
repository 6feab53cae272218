/*
 * Reads single columns of a row into optionals and turns optionals back into column values. A
 * value of the wrong type gives nothing instead of being converted, so a number in a text column
 * is not read as its digits.
 */
#include "Data/Stores/RecordColumns.hpp"

#include "Utilities/UuidText.hpp"

namespace tessarune::recordcolumns {

std::optional<QString> text(const DatabaseRow& row, const QString& column) {
    const QVariant value = row.value(column);
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

std::optional<QByteArray> bytes(const DatabaseRow& row, const QString& column) {
    const QVariant value = row.value(column);
    // SQLite keeps each value's own storage class: text written by another tool still reads as bytes.
    if (value.typeId() != QMetaType::QByteArray && value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    // Text becomes its UTF-8 bytes here.
    return value.toByteArray();
}

std::optional<QUuid> uuid(const DatabaseRow& row, const QString& column) {
    const auto value = text(row, column);
    // Absent both when the column is not text and when the text is no id.
    return value ? uuidFromText(*value) : std::nullopt;
}

QVariant value(const std::optional<QString>& text) {
    return text ? QVariant(*text) : QVariant();
}

QVariant value(const std::optional<QByteArray>& bytes) {
    return bytes ? QVariant(*bytes) : QVariant();
}

} // namespace tessarune::recordcolumns
