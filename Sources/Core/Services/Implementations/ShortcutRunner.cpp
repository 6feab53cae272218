/*
 * Runs and lists Shortcuts by building an argument list for the configured tool and handing it to
 * the process runner. A run can first copy the clipboard text into a file in a temporary folder
 * and pass that file's path with "-i"; the coroutine owns the folder, so the file is there for as
 * long as the tool needs it. The listing methods all go through one helper. The two sides treat
 * failure differently: a run throws with a reason, while a listing that fails comes back empty.
 */
#include "Core/Services/Implementations/ShortcutRunner.hpp"

#include "Core/Services/Implementations/ShortcutRunnerError.hpp"
#include "Core/Services/Implementations/ToolOutput.hpp"
#include "Platform/ClipboardAccess.hpp"
#include "Platform/ProcessRunner.hpp"
#include "Utilities/MainThread.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <optional>

namespace tessarune {

namespace {

// Writes the text into a new file of `folder` that only the user can read, in full before it
// takes its name. Returns the file's path, or throws with the reason.
QString writeShortcutInput(const QString& folder, const QString& text, const QString& name) {
    const QString fileName = QStringLiteral("lurel_shortcut_input_%1.txt")
                                 .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const QString path = QDir(folder).filePath(fileName);
    // The text is written under a ".part" name and renamed once complete, so a file at the
    // returned path is always whole.
    const QString side = path + QStringLiteral(".part");
    QFile file(side);
    // NewOnly makes the open fail if the file already exists, and the permissions are given at
    // creation so that the file does not exist with wider ones first.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        throw ShortcutRunnerError::runFailed(name, file.errorString());
    }
    const QByteArray bytes = text.toUtf8();
    // The count is compared in UTF-8 bytes, not characters: "é" is one QChar but two bytes. QFile
    // buffers, so without the flush a full disk could go unnoticed here.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    // Read before close(), which resets the device's error.
    const QString writeError = file.errorString();
    file.close();
    // A failed write skips the rename, and either failure removes the partial file before
    // throwing.
    if (!written || !QFile::rename(side, path)) {
        QFile::remove(side);
        throw ShortcutRunnerError::runFailed(name, written ? QStringLiteral("The input file could not be put in place.") : writeError);
    }
    return path;
}

} // namespace

ShortcutRunner::ShortcutRunner(std::shared_ptr<ProcessRunner> processes, std::shared_ptr<ClipboardAccess> clipboard,
                               Config config)
    : m_processes(std::move(processes))
    , m_clipboard(std::move(clipboard))
    , m_config(std::move(config)) {}

QCoro::Task<> ShortcutRunner::run(QString name, bool passClipboard) {
    TESSARUNE_ASSERT_MAIN_THREAD();
    if (m_config.tool.isEmpty()) {
        throw ShortcutRunnerError::runFailed(name, QStringLiteral("The Shortcuts tool is not installed."));
    }
    // The tool would take such a name for one of its options.
    if (ToolOutput::looksLikeOption(name)) {
        throw ShortcutRunnerError::runFailed(name, QStringLiteral("A Shortcut name cannot start with \"-\"."));
    }
    QStringList arguments{QStringLiteral("run"), name};
    // Removed with everything in it when the run ends, however it ends.
    std::optional<QTemporaryDir> inputFolder;
    if (passClipboard) {
        // With no text on the clipboard the Shortcut still runs, just without "-i".
        if (const std::optional<QString> text = m_clipboard->text()) {
            const QString parent = m_config.inputParent.isEmpty() ? QDir::tempPath() : m_config.inputParent;
            inputFolder.emplace(QDir(parent).filePath(QStringLiteral("tessarune-shortcut-XXXXXX")));
            if (!inputFolder->isValid()) {
                throw ShortcutRunnerError::runFailed(name, inputFolder->errorString());
            }
            // mkdtemp makes it 0700 already; said again in case the folder came from elsewhere.
            QFile::setPermissions(inputFolder->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            arguments << QStringLiteral("-i") << writeShortcutInput(inputFolder->path(), *text, name);
        }
    }
    // The runner and the tool path are held in locals because this object may be gone by the time
    // the coroutine resumes; nothing after the co_await touches a member.
    const std::shared_ptr<ProcessRunner> processes = m_processes;
    const QString tool = m_config.tool;
    auto running = processes->run(tool, arguments, m_config.runLimit);
    const ProcessResult result = co_await running;
    if (result.succeeded()) {
        co_return;
    }
    // A timeout has its own error kind, so it is told apart before the other failures.
    if (result.timedOut) {
        throw ShortcutRunnerError::timedOut(name);
    }
    if (!result.started) {
        throw ShortcutRunnerError::runFailed(name, QStringLiteral("%1 could not be started.").arg(tool));
    }
    QString message;
    // After a normal exit, readable standard error becomes the message, trimmed, even if that
    // leaves it empty. A crash or undecodable output falls through to failureText, which gives for
    // example "crashed" or "exit 3".
    if (result.normalExit) {
        if (const std::optional<QString> text = ToolOutput::strictUtf8(result.standardError)) {
            message = text->trimmed();
            throw ShortcutRunnerError::runFailed(name, message);
        }
    }
    throw ShortcutRunnerError::runFailed(name, ToolOutput::failureText(result));
}

QCoro::Task<QStringList> ShortcutRunner::list() {
    return listing({QStringLiteral("list")});
}

QCoro::Task<QStringList> ShortcutRunner::folders() {
    auto names = listing({QStringLiteral("list"), QStringLiteral("--folders")});
    QStringList folders = co_await names;
    // Drops lines that are exactly "None"; the match is case-sensitive, so "none" would stay.
    folders.removeAll(QStringLiteral("None"));
    co_return folders;
}

QCoro::Task<QStringList> ShortcutRunner::list(QString folder) {
    if (ToolOutput::looksLikeOption(folder)) {
        // The empty argument list makes listing() answer with an empty list without starting the
        // tool.
        return listing({});
    }
    return listing({QStringLiteral("list"), QStringLiteral("--folder-name"), folder});
}

// Takes the arguments by value so that the coroutine's frame owns them across the suspension. A
// missing tool, a failed run and output that is not UTF-8 all yield an empty list, so callers
// cannot tell these from having no Shortcuts.
QCoro::Task<QStringList> ShortcutRunner::listing(QStringList arguments) {
    TESSARUNE_ASSERT_MAIN_THREAD();
    if (m_config.tool.isEmpty() || arguments.isEmpty()) {
        co_return QStringList();
    }
    const std::shared_ptr<ProcessRunner> processes = m_processes;
    auto running = processes->run(m_config.tool, arguments, m_config.listLimit);
    const ProcessResult result = co_await running;
    if (!result.succeeded()) {
        co_return QStringList();
    }
    const std::optional<QString> text = ToolOutput::strictUtf8(result.standardOutput);
    co_return text ? ToolOutput::nonEmptyLines(*text) : QStringList();
}

} // namespace tessarune
