#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace tessarune {

class AppIconLoader;
class DesktopAppIndex;

// An application's icon by its identifier, or, when no application has it (not installed, an empty
// identifier), a tile of the identifier's initials on a grey gradient. Looked up each time it is
// drawn; the icon file is decoded off the main thread by the loader, a placeholder standing in
// until it is in.
class AppBundleIcon : public QWidget {
    Q_OBJECT
public:
    // The icon name (a desktop entry's Icon=) of the application with that identifier, or absent
    // when there is no such application or it names no icon.
    using IconLookup = std::function<std::optional<QString>(const QString& bundleID)>;

    AppBundleIcon(QString bundleID, double size, double cornerRadius, IconLookup lookup, AppIconLoader& icons,
                  QWidget* parent = nullptr);

    static IconLookup lookupIn(DesktopAppIndex& applications);

    // The first two characters of the last non-empty piece between dots (the whole identifier when
    // there is none), first letter of each word upper case and the rest lower case.
    static QString initials(const QString& bundleID);

    // Draws what the view shows into `frame`, asking `icons` for the icon of `iconName`.
    static void paint(QPainter& painter, const QRectF& frame, const QString& bundleID, double cornerRadius,
                      const std::optional<QString>& iconName, AppIconLoader& icons, qreal devicePixelRatio);

    const QString& bundleID() const { return m_bundleID; }
    void setBundleID(const QString& bundleID);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_bundleID;
    double m_size;
    double m_cornerRadius;
    IconLookup m_lookup;
    AppIconLoader& m_icons;
};

} // namespace tessarune
