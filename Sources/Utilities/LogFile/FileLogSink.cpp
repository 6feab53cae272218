#include "Utilities/LogFile/FileLogSink.hpp"

#include "Utilities/AppPaths.hpp"

#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorofuture.h>

namespace tessarune {

namespace {

QString defaultFilePath() {
    const QString folder = AppPaths::stateDir();
    AppPaths::ensureDir(folder); // a folder that cannot be made only loses the lines
    return folder + QStringLiteral("/app.log");
}

} // namespace

FileLogSink::FileLogSink(std::optional<QString> filePath, std::int64_t maxBytes)
    : m_filePath(filePath ? *filePath : defaultFilePath())
    , m_maxBytes(maxBytes)
    , m_executor(QStringLiteral("FileLogSink")) {}

FileLogSink& FileLogSink::shared() {
    static FileLogSink* const sink = new FileLogSink(std::nullopt, 1'000'000);
    return *sink;
}

QCoro::Task<> FileLogSink::write(QString message) {
    // Named, not a temporary of the co_await: g++ 12 destroys such temporaries twice.
    QFuture<void> done = m_executor.run([this, message] { append(message); });
    co_await done;
}

QByteArray FileLogSink::formatLine(const QDateTime& time, const QString& message) {
    // Qt::ISODate leaves out the milliseconds and writes UTC with the suffix Z.
    return '[' + time.toUTC().toString(Qt::ISODate).toUtf8() + "] " + message.toUtf8() + '\n';
}

void FileLogSink::append(const QString& message) {
    const QByteArray line = formatLine(QDateTime::currentDateTimeUtc(), message);
    rotateIfNeeded();
    QFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return;
    }
    file.write(line);
    file.close();
}

void FileLogSink::rotateIfNeeded() {
    const QFileInfo info(m_filePath);
    if (!info.exists() || !info.isFile()) {
        return;
    }
    if (info.size() <= m_maxBytes) {
        return;
    }
    const QString rotated = m_filePath + QStringLiteral(".1");
    QFile::remove(rotated);
    QFile::rename(m_filePath, rotated); // on failure the file grows and the next write tries again
}

} // namespace tessarune
