#pragma once

#include <QDialog>

class QAbstractButton;
class QVBoxLayout;

namespace tessarune {

// The frame the Settings sheets share: a window-modal dialog of a fixed width on the light elevated
// background whatever the desktop's appearance, a column that starts with the title and ends with a
// footer holding "cancel" and the confirming button. The sheet never closes itself: the cancel
// button and closing the window report `cancelled`, and the presenter ends it. Escape does nothing
// of the sheet's own. No button is the default: Return belongs to the sheet's fields, or presses the
// button that has the focus.
class SheetDialog : public QDialog {
    Q_OBJECT
public:
    ~SheetDialog() override;

signals:
    void cancelled();

protected:
    struct FooterButtons {
        QAbstractButton* cancel;
        QAbstractButton* confirm;
    };

    // `titleGap` is the space between the title and the content below it.
    SheetDialog(const QString& title, int width, int titleGap, QWidget* parent);

    // The sheet's column; the content goes between the title and the footer.
    QVBoxLayout* column() const { return m_column; }
    // Ends the column with the footer, `gapAbove` below the content.
    FooterButtons addFooter(int gapAbove, const QString& cancelTitle, const QString& confirmTitle);

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    int m_width;
    QVBoxLayout* m_column;
};

} // namespace tessarune
