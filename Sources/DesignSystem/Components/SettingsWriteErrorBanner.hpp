#pragma once

#include <QWidget>

class QLabel;

namespace tessarune {

// The red banner at the top of a global pane while the last save of the global settings failed: a
// warning symbol and the error text, wrapped onto as many lines as it needs. No button; the pane
// hides it when the error is gone. The library's look keeps the dark ink on the field plate, with
// only the symbol and a hairline in red.
class SettingsWriteErrorBanner : public QWidget {
    Q_OBJECT
public:
    enum class Look { settings, library };

    explicit SettingsWriteErrorBanner(QWidget* parent = nullptr, Look look = Look::settings);

    QString message() const;
    void setMessage(const QString& message);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    QLabel* m_text;
};

} // namespace tessarune
