#pragma once

#include <QWidget>

class QLabel;

namespace tessarune {

// The red banner at the top of a global pane while the last save of the global settings failed: a
// warning symbol and the error text, wrapped onto as many lines as it needs. No button; the pane
// hides it when the error is gone.
class SettingsWriteErrorBanner : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWriteErrorBanner(QWidget* parent = nullptr);

    QString message() const;
    void setMessage(const QString& message);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_text;
};

} // namespace tessarune
