#include "picklist.h"

#include <QAbstractItemView>
#include <QKeyEvent>

namespace tabwick {

PickList::PickList(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false);
    setInsertPolicy(NoInsert);
    setMaxVisibleItems(6);
}

void PickList::setEntries(const QStringList &entries)
{
    // Reference lists never change, so a list that is shown already only
    // needs its selection cleared; refilling 10,000 entries would not.
    if (!entries.isSharedWith(m_entries) || count() != entries.size()) {
        m_entries = entries;
        clear();
        addItems(entries);
    }
    setCurrentIndex(-1);
}

void PickList::keyPressEvent(QKeyEvent *event)
{
    // The combo box itself finds the entry from the typed text.
    QComboBox::keyPressEvent(event);
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.front().isPrint() && count() > 0 && !view()->isVisible())
        showPopup();
}

} // namespace tabwick
