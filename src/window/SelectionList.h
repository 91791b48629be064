#pragma once

#include <QComboBox>

// A selection-only drop-down list that is safe to play beside: it takes the
// focus only when clicked or tabbed to, reacts to the wheel only while it has
// the focus (as lists do on Windows), and Space, which only silences notes,
// does not open it. A screen reader knows it by its accessible name, and
// hears its entry as value and description (ListAccessible).
class SelectionList : public QComboBox {
    Q_OBJECT
public:
    explicit SelectionList(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
