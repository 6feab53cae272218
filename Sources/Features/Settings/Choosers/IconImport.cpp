#include "Features/Settings/Choosers/IconImport.hpp"

#include "DesignSystem/A11y.hpp"
#include "Data/Stores/SVGIconStore.hpp"
#include "Utilities/DetachedTask.hpp"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QSvgRenderer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cstdio>

namespace tessarune {

QString DialogIconFileChooser::title(IconFileKind kind) {
    return kind == IconFileKind::svg ? QStringLiteral("取り込む SVG を選択") : QStringLiteral("取り込む画像を選択");
}

QStringList DialogIconFileChooser::mimeTypeFilters(IconFileKind kind) {
    if (kind == IconFileKind::svg) {
        return {QStringLiteral("image/svg+xml")};
    }
    QStringList types;
    for (const QByteArray& type : QImageReader::supportedMimeTypes()) {
        types << QString::fromLatin1(type);
    }
    return types;
}

void DialogIconFileChooser::choose(IconFileKind kind, QWidget* parent,
                                   std::function<void(std::optional<QString>)> done) {
    auto* dialog = new QFileDialog(parent, title(kind));
    dialog->setObjectName(A11y::inspector::iconImportDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setMimeTypeFilters(mimeTypeFilters(kind));
    // Reported once, whichever way the dialog ends.
    auto reported = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, reported](const QString& path) {
        if (!*reported) {
            *reported = true;
            done(path.isEmpty() ? std::nullopt : std::optional(path));
        }
    });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [done, reported] {
        if (!*reported) {
            *reported = true;
            done(std::nullopt);
        }
    });
    dialog->open();
}

namespace IconImport {

QString failurePrefix(IconFileKind kind) {
    return kind == IconFileKind::svg ? QStringLiteral("[SettingsView] SVG import failed: ")
                                     : QStringLiteral("[SettingsView] image import failed: ");
}

LurelIcon importFile(IconFileKind kind, const QString& path, const SVGIconStore& store) {
    const QFileInfo info(path);
    if (!info.exists()) {
        throw IconImportError("the file does not exist");
    }
    if (!info.isFile()) {
        throw IconImportError("not a regular file");
    }
    if (info.size() > maximumBytes) {
        throw IconImportError("the file is larger than 10 MB");
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw IconImportError("the file cannot be read");
    }
    // Read one byte past the cap: a file that grew since the check is refused too.
    const QByteArray data = file.read(maximumBytes + 1);
    if (data.size() > maximumBytes) {
        throw IconImportError("the file is larger than 10 MB");
    }
    if (kind == IconFileKind::svg) {
        QSvgRenderer renderer(data);
        if (!renderer.isValid()) {
            throw IconImportError("not a readable SVG file");
        }
        return store.importSVG(path);
    }
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (reader.read().isNull()) {
        throw IconImportError("not a readable image file");
    }
    return store.importImage(path);
}

namespace {

struct Outcome {
    std::optional<LurelIcon> icon;
    QString failure;
};

QCoro::Task<> importChosen(IconFileKind kind, QString path, QPointer<QObject> receiver, SVGIconStore store,
                           QString prefix, std::function<void(const LurelIcon&)> onIcon) {
    QFuture<Outcome> work = QtConcurrent::run([kind, path, store]() -> Outcome {
        try {
            return {importFile(kind, path, store), QString()};
        } catch (const std::exception& error) {
            return {std::nullopt, QString::fromUtf8(error.what())};
        }
    });
    const Outcome outcome = co_await work;
    if (!outcome.icon) {
        const QByteArray line = (prefix + outcome.failure + QLatin1Char('\n')).toUtf8();
        std::fputs(line.constData(), stdout);
        std::fflush(stdout);
        co_return;
    }
    if (receiver) {
        onIcon(*outcome.icon);
    }
}

} // namespace

void run(IconFileChooser& chooser, IconFileKind kind, QWidget* parent, QObject* receiver, const SVGIconStore& store,
         std::function<void(const LurelIcon&)> onIcon) {
    run(chooser, kind, parent, receiver, store, failurePrefix(kind), std::move(onIcon));
}

void run(IconFileChooser& chooser, IconFileKind kind, QWidget* parent, QObject* receiver, const SVGIconStore& store,
         const QString& failurePrefix, std::function<void(const LurelIcon&)> onIcon) {
    QPointer<QObject> target(receiver);
    chooser.choose(kind, parent,
                   [kind, target, store, prefix = failurePrefix, onIcon = std::move(onIcon)](std::optional<QString> path) {
        if (!path || !target) {
            return;
        }
        startDetached(nullptr, importChosen(kind, *path, target, store, prefix, onIcon), QStringLiteral("icon import"));
    });
}

} // namespace IconImport

} // namespace tessarune
