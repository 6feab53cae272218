/*
 * Makes icons whose content is loaded when something first asks for it. The engine passes
 * painting, size and name queries to a shared LoadedIcon, which runs the loader once and keeps the
 * result. For theme icons the loader finds the file, then either takes its decoded image or
 * renders its SVG at several sizes. Failures end in a null icon, which is kept like any other
 * result.
 */
#include "DesignSystem/IconOnDemand.hpp"

#include "DesignSystem/IconThemeLookup.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QSvgRenderer>

#include <memory>
#include <optional>
#include <utility>

namespace tessarune {

namespace {

// The loaded icon, shared by the engine's clones so that it is loaded once.
struct LoadedIcon {
    std::function<QIcon()> load;
    // Unset means not loaded yet; a null QIcon inside means loading gave nothing, so a missing
    // icon is not looked up again on each paint.
    std::optional<QIcon> icon;

    const QIcon& get() {
        if (!icon) {
            icon = load ? load() : QIcon();
            // Frees whatever the loader captured, as it will not be called again.
            load = nullptr;
        }
        return *icon;
    }
};

class OnDemandEngine final : public QIconEngine {
public:
    explicit OnDemandEngine(std::shared_ptr<LoadedIcon> loaded)
        : m_loaded(std::move(loaded)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    // Even this question loads the icon, because whether it is null is known only afterwards.
    // Asking for the key or a clone does not.
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("IconOnDemand"); }
    // QIcon clones its engine when a shared icon is about to be changed; the clone points at the
    // same LoadedIcon, so either one's load serves both.
    QIconEngine* clone() const override { return new OnDemandEngine(m_loaded); }

private:
    const QIcon& icon() { return m_loaded->get(); }

    std::shared_ptr<LoadedIcon> m_loaded;
};

} // namespace

QIcon IconOnDemand::make(std::function<QIcon()> load) {
    auto loaded = std::make_shared<LoadedIcon>();
    loaded->load = std::move(load);
    // The QIcon takes ownership of the engine.
    return QIcon(new OnDemandEngine(std::move(loaded)));
}

QIcon IconOnDemand::fromTheme(const QString& name) {
    // The name is captured by value because the loader runs after this function has returned.
    return make([name]() -> QIcon {
        // Looked up by name and read from a regular file only: the toolkit's own lookup reads the
        // themes' index files and the icon by name, and would wait for good on a FIFO there.
        const std::optional<QString> path =
            IconThemeLookup::locate(name, IconThemeLookup::themes(), IconThemeLookup::bases());
        if (!path) {
            return {};
        }
        const bool svg = path->endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive) ||
                         path->endsWith(QStringLiteral(".svgz"), Qt::CaseInsensitive);
        // The largest size the SVG road below draws at.
        constexpr int largestSide = 128;
        const IconFileContent content = LurelIconRenderer::readFile(*path, svg, largestSide);
        // A decoded image is used as it is, at its one size; otherwise the content is tried as
        // SVG.
        if (!content.image.isNull()) {
            return QIcon(QPixmap::fromImage(content.image));
        }
        QSvgRenderer renderer(content.svg);
        if (content.svg.isEmpty() || !renderer.isValid()) {
            return {};
        }
        QIcon icon;
        // Several sizes let QIcon pick a close one and scale it down. It does not enlarge pixmaps,
        // so a request for 200 yields at most 128.
        for (const int side : {16, 32, 64, largestSide}) {
            QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds uninitialised pixels, which would show around and through the
            // drawing.
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            // An SVG with no usable size of its own is treated as square, so the fitting has
            // proportions to work with.
            const QSizeF natural = renderer.defaultSize().isEmpty() ? QSizeF(1, 1) : QSizeF(renderer.defaultSize());
            renderer.render(&painter, LurelIconRenderer::fitted(natural, QRectF(0, 0, side, side)));
            // The painter must let go of the image before it is moved into the pixmap.
            painter.end();
            icon.addPixmap(QPixmap::fromImage(std::move(image)));
        }
        return icon;
    });
}

} // namespace tessarune
