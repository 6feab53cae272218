#pragma once

#include <QByteArray>
#include <QSize>
#include <QtGlobal>

#include <functional>

namespace tessarune {

// What picture data holds beyond the size its reader tells, read from the data itself before any
// row is decoded: what the decoder makes whole, whatever size is asked. Any thread.
struct PictureHeader {
    // The size the decoder makes whole, when larger than the reader tells: a GIF's logical screen,
    // the size an ICO's picture states in its own header.
    QSize size;
    // What the decoder keeps beyond the decoded pixels, whatever size is asked: a JPEG whose scans do
    // not each cover all its components at once (a progressive one, or one whose first scan leaves a
    // component out) keeps the coefficients of every component whole until its last scan; an XPM's
    // reader keeps a map of its colours.
    qint64 keptBytes = 0;
    // The PNG an ICO holds as its picture: decoded as a PNG in its own right.
    QByteArray png;

    // What `data` of `format` (as the image reader names formats) holds; nothing beyond its reader's
    // size for a format that holds nothing more.
    static PictureHeader of(const QByteArray& data, const QByteArray& format);

    // Walks a JPEG's markers from its start as its decoder meets them, up to its end marker: `visit` is
    // given each marker that opens a segment, where it starts and where its segment ends (past the end
    // of the data when it is cut short); the walk stops when `visit` returns false.
    static void walkJpeg(const QByteArray& data,
                         const std::function<bool(quint8 marker, qsizetype at, qsizetype end)>& visit);
};

} // namespace tessarune
