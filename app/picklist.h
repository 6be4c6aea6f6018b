#pragma once

#include <QComboBox>

namespace tabwick {

// A pick-only drop-down that opens by itself when the user types and finds
// entries from the typed text. It starts with nothing selected.
class PickList : public QComboBox
{
    Q_OBJECT

public:
    explicit PickList(QWidget *parent = nullptr);

    // Shows `entries` in their order with nothing selected.
    void setEntries(const QStringList &entries);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringList m_entries;
};

} // namespace tabwick
