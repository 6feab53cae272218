#pragma once

#include "Support/TestEnvironment.hpp"
#include "Support/TestFiles.hpp"

#include <QFile>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <vector>

namespace tessarune::test {

// A list of texts written as plain literals.
inline QStringList texts(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items) {
        list.append(QString::fromUtf8(item));
    }
    return list;
}

// Writes an executable shell script (mode 0700) with that body after its "#!/bin/sh" line; returns
// its path.
inline QString writeScript(const QString& path, const QByteArray& body) {
    writeFile(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A stand-in for a system tool: a shell script in the test's own temporary folder (mode 0700) that
// appends its argument vector to a log, then runs `body` (which sees the arguments as "$@").
struct FakeTool {
    QString path;
    QString log;

    static FakeTool make(const QString& name, const QByteArray& body) {
        // A folder of its own for each tool made, so that two tools of one test keep separate logs.
        static int made = 0;
        const QString folder = TemporaryXdgFolders::root() + QStringLiteral("/tools%1").arg(++made);
        FakeTool tool;
        tool.path = folder + QLatin1Char('/') + name;
        tool.log = tool.path + QStringLiteral(".calls");
        // Each call: the argument count, then every argument, each ended by a NUL byte.
        writeScript(tool.path, "{ printf '%s\\0' \"$#\"; [ \"$#\" -gt 0 ] && printf '%s\\0' \"$@\"; } >> '"
                                   + tool.log.toUtf8() + "'\n" + body);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return tool;
    }

    // The argument vector of every call so far, in order.
    std::vector<QStringList> calls() const {
        std::vector<QStringList> result;
        const QList<QByteArray> fields = readFile(log).split('\0');
        qsizetype i = 0;
        while (i + 1 < fields.size()) {
            const int count = fields[i++].toInt();
            QStringList arguments;
            for (int k = 0; k < count && i < fields.size(); ++k) {
                arguments.append(QString::fromUtf8(fields[i++]));
            }
            result.push_back(arguments);
        }
        return result;
    }
};

} // namespace tessarune::test
