#include "Platform/Linux/QtClipboardAccess.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tessarune {

std::optional<QString> QtClipboardAccess::text() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (data == nullptr || !data->hasText()) {
        return std::nullopt;
    }
    return data->text();
}

void QtClipboardAccess::setText(const QString& text) {
    // A fresh QMimeData replaces every earlier format, not only the text.
    auto* data = new QMimeData();
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

} // namespace tessarune
