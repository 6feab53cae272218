/*
 * Turns the raw result of a tool run into strict text, lines or a short failure reason, without
 * keeping state.
 */
#include "Core/Services/Implementations/ToolOutput.hpp"

#include "Platform/ProcessRunner.hpp"

#include <QStringDecoder>

namespace tessarune::ToolOutput {

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end an error instead of holding it back for more
    // input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

QStringList nonEmptyLines(const QString& text) {
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The checks run from the earliest failure to the latest, so the exit code is used only after a
// normal exit.
QString failureText(const ProcessResult& result, const QString& message) {
    if (!message.isEmpty()) {
        return message;
    }
    if (!result.started) {
        return QStringLiteral("not started");
    }
    if (result.timedOut) {
        return QStringLiteral("timed out");
    }
    if (!result.normalExit) {
        return QStringLiteral("crashed");
    }
    return QStringLiteral("exit %1").arg(result.exitCode);
}

bool looksLikeOption(const QString& argument) {
    return argument.startsWith(QLatin1Char('-'));
}

} // namespace tessarune::ToolOutput
