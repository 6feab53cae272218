/*
 * Takes a file the user picks to a stored LurelIcon, or to an error message near the control that
 * asked. run opens the chooser, and a chosen path starts the coroutine importChosen, which awaits
 * the read and trial decode, then stores the checked bytes and calls onIcon. Widgets can go while
 * the dialog is open or the check runs, so QPointers are tested after each wait. Failures end in
 * reportFailure, while a cancelled dialog ends silently. importFile does the same check and store
 * in one direct call.
 */
#include "Features/Settings/Choosers/IconImport.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/ToolkitIconFolders.hpp"
#include "DesignSystem/Typography.hpp"
#include "Data/Stores/SVGIconStore.hpp"
#include "Utilities/BoundedDecode.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/PictureDecodes.hpp"
#include "Utilities/SafeFileRead.hpp"
#include "Utilities/SelfContainedSvg.hpp"

#include <QFile>
#include <QFileDialog>
#include <QBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QPointer>
#include <QSvgRenderer>

#include <qcoro/qcorofuture.h>

#include <cstdio>

namespace tessarune {

QString DialogIconFileChooser::title(IconFileKind kind) {
    return kind == IconFileKind::svg ? L("取り込む SVG を選択") : L("取り込む画像を選択");
}

QStringList DialogIconFileChooser::mimeTypeFilters(IconFileKind kind) {
    if (kind == IconFileKind::svg) {
        return {QStringLiteral("image/svg+xml")};
    }
    QStringList types;
    // The kinds offered depend on the image plugins Qt finds at run time, so the list can differ
    // between installations.
    for (const QByteArray& type : QImageReader::supportedMimeTypes()) {
        types << QString::fromLatin1(type);
    }
    return types;
}

QStringList DialogIconFileChooser::nameFilters(IconFileKind kind) {
    // One filter of every kind read comes first and is the one the dialog opens on; each kind alone
    // follows, as the toolkit names them.
    const QMimeDatabase types;
    QStringList patterns;
    QStringList each;
    for (const QString& name : mimeTypeFilters(kind)) {
        const QMimeType type = types.mimeTypeForName(name);
        if (type.isValid() && !type.globPatterns().isEmpty()) {
            patterns << type.globPatterns();
            each << type.filterString();
        }
    }
    // A single kind needs no combined filter. Two kinds with the patterns *.png and *.jpg give
    // three filters: the combined one listing "*.png *.jpg", then each kind's own.
    if (each.size() < 2) {
        return each;
    }
    patterns.removeDuplicates();
    return QStringList{L("すべての画像") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')')} + each;
}

void DialogIconFileChooser::choose(IconFileKind kind, QWidget* parent,
                                   std::function<void(std::optional<QString>)> done) {
    // The dialog draws the icons of the desktop's theme for its buttons and every file it lists.
    ToolkitIconFolders::shared().whenChecked(nullptr, [kind, owner = QPointer<QWidget>(parent), bound = parent != nullptr,
                                                       done = std::move(done)] {
        // bound tells a parent destroyed during the wait from one that was never given: the first
        // ends as a cancel, the second still opens a dialog without a parent.
        if (bound && !owner) {
            done(std::nullopt);
            return;
        }
        open(kind, owner, done);
    });
}

void DialogIconFileChooser::open(IconFileKind kind, QWidget* parent, std::function<void(std::optional<QString>)> done) {
    auto* dialog = new QFileDialog(parent, title(kind));
    dialog->setObjectName(A11y::inspector::iconImportDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList filters = nameFilters(kind);
    dialog->setNameFilters(filters);
    if (!filters.isEmpty()) {
        dialog->selectNameFilter(filters.front());
    }
    // Reported once, whichever way the dialog ends.
    auto reported = std::make_shared<bool>(false);
    // Both handlers share one flag through the shared_ptr; a bool captured by value would be
    // separate in each and could not stop a second report.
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
    // Returns at once, so the answer comes only through done. WA_DeleteOnClose frees the dialog
    // afterwards, even when it has no parent.
    dialog->open();
}

namespace IconImport {

QString failurePrefix(IconFileKind kind) {
    return kind == IconFileKind::svg ? QStringLiteral("[SettingsView] SVG import failed: ")
                                     : QStringLiteral("[SettingsView] image import failed: ");
}

namespace {

// The square an imported picture is decoded within to check it.
constexpr int checkedSide = 64;

} // namespace

// Throws IconImportError with the reason when a check fails. The bytes returned are the ones that
// were read for the check, so a caller must store these rather than read path again.
QByteArray checkedContent(IconFileKind kind, const QString& path) {
    // One open file is checked, capped and kept: a file swapped under the name afterwards is never read.
    const auto read = SafeFileRead::regularFile(path, maximumBytes);
    if (read.isFailure()) {
        switch (*read.error()) {
        case SafeFileRead::Failure::missing: throw IconImportError("the file does not exist");
        case SafeFileRead::Failure::notRegularFile: throw IconImportError("not a regular file");
        // This text states the limit in words, so it has to change along with maximumBytes.
        case SafeFileRead::Failure::tooLarge: throw IconImportError("the file is larger than 10 MB");
        case SafeFileRead::Failure::unreadable: break;
        }
        throw IconImportError("the file cannot be read");
    }
    QByteArray data = *read.value();
    if (kind == IconFileKind::svg) {
        // Checked as it will be drawn: without what it refers to outside itself.
        const std::optional<QByteArray> own = SelfContainedSvg::from(data);
        if (!own || !QSvgRenderer(*own).isValid()) {
            throw IconImportError("not a readable SVG file");
        }
        // The bytes go back as read; the filtered copy serves only the check.
        return data;
    }
    // Decoded as it will be drawn: SVG content picked as an image is filtered too. Small: the check
    // needs to know that it decodes, not its pixels.
    if (BoundedDecode::image(data, checkedSide).isNull()) {
        throw IconImportError("not a readable image file");
    }
    return data;
}

LurelIcon store(IconFileKind kind, const QByteArray& content, const QString& path, const SVGIconStore& icons) {
    return kind == IconFileKind::svg ? icons.importSVG(content) : icons.importImage(content, path);
}

LurelIcon importFile(IconFileKind kind, const QString& path, const SVGIconStore& icons) {
    return store(kind, checkedContent(kind, path), path, icons);
}

QString failureMessage() {
    return L("アイコンを読み込めませんでした");
}

namespace {

// failureLabel finds the label again by this name among the parent's direct children, so anchors
// with the same parent share one label.
const QString failureLabelName = QStringLiteral("iconImport.failure");

// The box layout that holds `widget` directly, and where.
QBoxLayout* boxHolding(QLayout* layout, QWidget* widget, int& index) {
    if (!layout) {
        return nullptr;
    }
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget) {
            index = i;
            // Null when the widget sits in a layout that is not a box, such as a grid. index is
            // meaningful only when the result is not null.
            return qobject_cast<QBoxLayout*>(layout);
        }
        if (QBoxLayout* inner = boxHolding(item->layout(), widget, index)) {
            return inner;
        }
    }
    return nullptr;
}

QLabel* makeFailureLabel(QWidget* anchor) {
    QWidget* host = anchor->parentWidget();
    auto* label = new QLabel(host);
    label->setObjectName(failureLabelName);
    label->setFont(Typography::caption());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, LurelColors::systemRed);
    label->setPalette(palette);
    label->hide();
    int index = -1;
    // The label goes right after the anchor: an anchor at index 2 puts it at 3. If no box holds
    // the anchor directly, the label is added at the end of the host's own box layout.
    if (QBoxLayout* box = boxHolding(host->layout(), anchor, index)) {
        box->insertWidget(index + 1, label);
    } else if (auto* box = qobject_cast<QBoxLayout*>(host->layout())) {
        box->addWidget(label);
    }
    return label;
}

void showFailure(QWidget* anchor) {
    if (!anchor || !anchor->parentWidget()) {
        return;
    }
    QLabel* label = failureLabel(anchor);
    if (!label) {
        label = makeFailureLabel(anchor);
    }
    label->setText(failureMessage());
    label->setAccessibleName(failureMessage());
    label->show();
}

// Carries the outcome of the awaited check as a value: either the content, or the reason as text
// with the content left empty.
struct Checked {
    QByteArray content;
    QString failure; // empty: checked
};

// The line goes to stdout even when the widgets are gone; the label is shown only while both
// receiver and anchor are alive. No separator is added between prefix and failure, so the prefix
// must bring its own.
void reportFailure(const QString& prefix, const QString& failure, const QPointer<QObject>& receiver,
                   const QPointer<QWidget>& anchor) {
    const QByteArray line = (prefix + failure + QLatin1Char('\n')).toUtf8();
    std::fputs(line.constData(), stdout);
    std::fflush(stdout);
    if (receiver && anchor) {
        showFailure(anchor);
    }
}

// Arguments are taken by value because the coroutine can outlive the call that started it:
// references could dangle once it suspends. The QPointers turn null if their objects are destroyed
// meanwhile.
QCoro::Task<> importChosen(IconFileKind kind, QString path, QPointer<QObject> receiver, SVGIconStore icons,
                           QString prefix, std::function<void(const LurelIcon&)> onIcon, QPointer<QWidget> anchor) {
    QFuture<Checked> work = PictureDecodes::run([kind, path]() -> Checked {
        // Errors become text here, so the code after the await handles a failed check as an
        // ordinary value.
        try {
            return {checkedContent(kind, path), QString()};
        } catch (const std::exception& error) {
            return {QByteArray(), QString::fromUtf8(error.what())};
        }
    });
    const Checked checked = co_await work;
    if (!checked.failure.isEmpty()) {
        reportFailure(prefix, checked.failure, receiver, anchor);
        co_return;
    }
    if (!receiver) {
        co_return; // the editor is gone: nothing is kept for it
    }
    std::optional<LurelIcon> icon;
    try {
        icon = store(kind, checked.content, path, icons);
    } catch (const SVGIconError& error) {
        reportFailure(prefix, QString::fromUtf8(error.what()), receiver, anchor);
        co_return;
    }
    if (anchor) {
        if (QLabel* label = failureLabel(anchor)) {
            label->hide();
        }
    }
    // Nothing after this touches receiver or anchor, so the callback may destroy either.
    onIcon(*icon);
}

} // namespace

QLabel* failureLabel(QWidget* anchor) {
    if (!anchor || !anchor->parentWidget()) {
        return nullptr;
    }
    // Null until a first failure has been shown. Labels inside nested widgets are not matched.
    return anchor->parentWidget()->findChild<QLabel*>(failureLabelName, Qt::FindDirectChildrenOnly);
}

void run(IconFileChooser& chooser, IconFileKind kind, QWidget* parent, QObject* receiver, const SVGIconStore& store,
         std::function<void(const LurelIcon&)> onIcon, QWidget* anchor) {
    run(chooser, kind, parent, receiver, store, failurePrefix(kind), std::move(onIcon), anchor);
}

void run(IconFileChooser& chooser, IconFileKind kind, QWidget* parent, QObject* receiver, const SVGIconStore& store,
         const QString& failurePrefix, std::function<void(const LurelIcon&)> onIcon, QWidget* anchor) {
    // The answer may come after this function has returned, so receiver and anchor are held weakly
    // and the store is copied into the callback.
    QPointer<QObject> target(receiver);
    QPointer<QWidget> shownBeside(anchor);
    chooser.choose(kind, parent,
                   [kind, target, shownBeside, store, prefix = failurePrefix,
                    onIcon = std::move(onIcon)](std::optional<QString> path) {
        // No path means that nothing was chosen. A null receiver also stops here, so an import
        // needs a living one.
        if (!path || !target) {
            return;
        }
        startDetached(nullptr, importChosen(kind, *path, target, store, prefix, onIcon, shownBeside),
                      QStringLiteral("icon import"));
    });
}

} // namespace IconImport

} // namespace tessarune
