/*
 * Asks for a column count: the showing starts unconfirmed, Sel_OKClick sets the flag before
 * accept() ends the dialog, and the close box leaves it false. The caller reads Confirmed first,
 * then the count.
 */
#include "tform2.h"

#include "ui_tform2.h"

#include <QKeyEvent>

TForm2::TForm2(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TForm2>())
{
    m_ui->setupUi(this);
    setWindowFlags(
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    move(483, 261);
    connect(m_ui->Sel_OK, &QPushButton::clicked, this, [this] { Sel_OKClick(m_ui->Sel_OK); });
}

TForm2::~TForm2() = default;

int TForm2::columnCount() const
{
    // Typed digits may not be committed yet, so they are turned into a value within range before
    // it is read.
    m_ui->SpinEdit1->interpretText();
    return m_ui->SpinEdit1->value();
}

void TForm2::FormShow(QObject *)
{
    Confirmed = false;
}

void TForm2::Sel_OKClick(QObject *)
{
    Confirmed = true;
    accept();
}

void TForm2::showEvent(QShowEvent *event)
{
    FormShow(this);
    QDialog::showEvent(event);
}

void TForm2::keyPressEvent(QKeyEvent *event)
{
    // Escape closes nothing here: the dialog ends by OK or its close box.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
