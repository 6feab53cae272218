#include "DesignSystem/IconOnDemand.hpp"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QSize>

#include <memory>
#include <optional>
#include <utility>

namespace tessarune {

namespace {

// The loaded icon, shared by the engine's clones so that it is loaded once.
struct LoadedIcon {
    std::function<QIcon()> load;
    std::optional<QIcon> icon;

    const QIcon& get() {
        if (!icon) {
            icon = load ? load() : QIcon();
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
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("IconOnDemand"); }
    QIconEngine* clone() const override { return new OnDemandEngine(m_loaded); }

private:
    const QIcon& icon() { return m_loaded->get(); }

    std::shared_ptr<LoadedIcon> m_loaded;
};

} // namespace

QIcon IconOnDemand::make(std::function<QIcon()> load) {
    auto loaded = std::make_shared<LoadedIcon>();
    loaded->load = std::move(load);
    return QIcon(new OnDemandEngine(std::move(loaded)));
}

QIcon IconOnDemand::fromTheme(const QString& name) {
    return make([name] { return QIcon::fromTheme(name); });
}

} // namespace tessarune
