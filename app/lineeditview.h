#pragma once

#include "pendingedit.h"

#include <QLineEdit>

namespace tabwick {

// The window's edit line as the pending edit sees it.
class LineEditView final : public EditLineView
{
public:
    explicit LineEditView(QLineEdit &edit)
        : m_edit(edit)
    {
    }
    QString text() const override { return m_edit.text(); }
    bool isModified() const override { return m_edit.isModified(); }
    void setModified(bool modified) override { m_edit.setModified(modified); }
    bool isReadOnly() const override { return m_edit.isReadOnly(); }
    void show(const EditLineText &shown) override
    {
        m_edit.setText(shown.text);
        // A cut text must never be written over the whole cell.
        m_edit.setReadOnly(!shown.complete);
    }

private:
    QLineEdit &m_edit;
};

} // namespace tabwick
