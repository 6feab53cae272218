/*
 * Reads and writes text through Qt's clipboard object, for the ordinary clipboard and, where the
 * platform has one, the selection.
 */
#include "Platform/Linux/QtClipboardAccess.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tessarune {

std::optional<QString> QtClipboardAccess::text() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    // Absent, unlike an empty string, means the clipboard holds no text, as with only an image.
    if (data == nullptr || !data->hasText()) {
        return std::nullopt;
    }
    return data->text();
}

namespace {

// A fresh QMimeData replaces every earlier format, not only the text.
void replaceWithText(const QString& text, QClipboard::Mode mode) {
    auto* data = new QMimeData();
    data->setText(text);
    // The clipboard takes ownership of data, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data, mode);
}

} // namespace

void QtClipboardAccess::setText(const QString& text) {
    replaceWithText(text, QClipboard::Clipboard);
}

void QtClipboardAccess::setSelectionText(const QString& text) {
    if (QGuiApplication::clipboard()->supportsSelection()) {
        replaceWithText(text, QClipboard::Selection);
    }
}

} // namespace tessarune
