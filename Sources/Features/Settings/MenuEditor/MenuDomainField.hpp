#pragma once

#include "Data/Models/DomainRouting.hpp"
#include "Features/Settings/MenuEditor/MenuDomainFieldModel.hpp"

#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace tessarune {

class FieldBacking;
class GlyphButton;
class MenusController;

namespace domainfield {
class SiteButton;
} // namespace domainfield

// The site block of a browser profile's menu: the domain field with its clear button, the button
// that reads the browser's current site, the read site's apply button or the failure line, and the
// explanation. It owns its model; every change leaves through the model's commit callback.
class MenuDomainField final : public QWidget {
    Q_OBJECT
public:
    MenuDomainField(std::optional<QString> initialDomain, std::optional<QString> appBundleID,
                    MenuDomainFieldModel::Commit onCommit, MenuDomainFieldModel::Reader reader = {},
                    QWidget* parent = nullptr);
    ~MenuDomainField() override;

    MenuDomainFieldModel& model() { return *m_model; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeApply();
    void tellReadResult(MenuDomainFieldModel::ReadState was);
    void tellRefusal();

    MenuDomainFieldModel* m_model;
    QLineEdit* m_edit = nullptr;
    FieldBacking* m_backing = nullptr;
    QLabel* m_refusal = nullptr;
    GlyphButton* m_clear = nullptr;
    domainfield::SiteButton* m_read = nullptr;
    domainfield::SiteButton* m_apply = nullptr;
    QHBoxLayout* m_readRow = nullptr;
    QHBoxLayout* m_applyRow = nullptr; // the apply button's, when it does not fit beside the read button
    QLabel* m_failure = nullptr;
    QLabel* m_restartNotice = nullptr;
    MenuDomainFieldModel::ReadState m_shownState = MenuDomainFieldModel::ReadState::idle;
};

// The card under the site block: which menu a site opens, which opens everywhere else, and a warning
// when several menus claim the site.
class MenuSiteRoutingPreview final : public QWidget {
    Q_OBJECT
public:
    explicit MenuSiteRoutingPreview(const DomainRouting::Preview& preview, QWidget* parent = nullptr);
    ~MenuSiteRoutingPreview() override;

    // What the column shows for `menu`: none without a stored domain that normalises to a site. The
    // menus are the menu's profile's, its default menu that profile's.
    static std::optional<DomainRouting::Preview> previewFor(const MenusController& menus, const Menu& menu);
    // The two route lines as label and value.
    static std::pair<QString, QString> siteLine(const DomainRouting::Preview& preview);
    static std::pair<QString, QString> otherwiseLine(const DomainRouting::Preview& preview);

    void setPreview(const DomainRouting::Preview& preview);
    const DomainRouting::Preview& preview() const { return m_preview; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DomainRouting::Preview m_preview;
    QWidget* m_siteLine = nullptr;
    QWidget* m_otherwiseLine = nullptr;
    QWidget* m_warning = nullptr;
};

// Where the menu detail would be while no menu is selected.
class MenuDetailEmpty final : public QWidget {
    Q_OBJECT
public:
    explicit MenuDetailEmpty(bool hasProfile, QWidget* parent = nullptr);
    static QString hint(bool hasProfile);
};

} // namespace tessarune
