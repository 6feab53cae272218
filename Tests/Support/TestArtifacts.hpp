#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QString>

namespace tessarune::test {

// Where rendered views and screenshots go for people to look at: $TESSARUNE_ARTIFACTS_DIR, else the
// build folder's artifacts folder.
inline QString artifactsDir() {
    QString dir = qEnvironmentVariable("TESSARUNE_ARTIFACTS_DIR");
    if (dir.isEmpty()) {
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
    }
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

// A small orange-to-purple PNG: an imported image or application icon that is easy to spot.
inline QByteArray gradientPng() {
    QImage image(64, 64, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 64, 64);
    gradient.setColorAt(0, QColor(255, 140, 0));
    gradient.setColorAt(1, QColor(180, 0, 120));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace tessarune::test
