#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <vector>

namespace tessarune {

// One row of an operation column: the glyph, the name and, on the chosen row, a check mark, on a
// rounded backing whose whole rectangle takes clicks. No hover look. Read as a radio button, checked
// when chosen.
class OperationRow : public QAbstractButton {
    Q_OBJECT
public:
    OperationRow(QString glyph, QString name, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {} // the column decides, without a flip first

private:
    QString m_glyph;
    QString m_name;
};

// A column of operation rows, one of which is chosen; a click on a row (the chosen one too), or Space
// or Return on it, emits rowPicked with its position. The column is one Tab stop; the arrows move
// between its rows (OptionGroupKeys). The system and device operation pickers are columns.
class OperationColumn : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString glyph;
        QString name;
        QString accessibilityID;
    };

    OperationColumn(const std::vector<Entry>& entries, int selectedRow, QWidget* parent = nullptr);

    int selectedRow() const { return m_selectedRow; }
    void setSelectedRow(int row);
    OperationRow* row(int index) const;
    int rowCount() const { return int(m_rows.size()); }

signals:
    void rowPicked(int row);

private:
    std::vector<OperationRow*> m_rows;
    int m_selectedRow;
};

} // namespace tessarune
