#pragma once

#include "Data/Database/DatabaseContext.hpp"
#include "Utilities/JsonReader.hpp"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <exception>
#include <optional>
#include <vector>

namespace tessarune::recordcolumns {

// Lenient readers of one column of a fetched row, for records whose reading never fails: a value of
// another storage class than the record writes reads as absent.
std::optional<QString> text(const DatabaseRow& row, const QString& column);
std::optional<QByteArray> bytes(const DatabaseRow& row, const QString& column);
std::optional<QUuid> uuid(const DatabaseRow& row, const QString& column);

// A JSON blob read by `read` (a function of a JsonReader), or absent when it is not JSON or `read`
// rejects it. Records never fail to read, so nothing is thrown or logged.
template <class Read>
auto decodeBlob(const QByteArray& data, Read&& read) -> std::optional<std::invoke_result_t<Read&, const JsonReader&>> {
    try {
        const JsonValue root = parseJson(data);
        return read(JsonReader(root));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A list of values as one compact JSON array.
template <class T, class Write>
QByteArray encodeList(const std::vector<T>& list, Write&& write) {
    JsonValue array = JsonValue::array();
    for (const T& element : list) {
        array.push_back(write(element));
    }
    return encodeJson(array);
}

// Column values of optional fields: absent is NULL.
QVariant value(const std::optional<QString>& text);
QVariant value(const std::optional<QByteArray>& bytes);

} // namespace tessarune::recordcolumns
