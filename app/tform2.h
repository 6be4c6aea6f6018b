#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TForm2;
}

// The column-count dialog asked by New. It tells its caller through
// Confirmed whether its last showing ended with OK.
class TForm2 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm2(QWidget *parent = nullptr);
    ~TForm2() override;

    bool Confirmed = false;
    // The column count shown, with typed text taken as its nearest valid value.
    int columnCount() const;

    void FormShow(QObject *Sender);
    void Sel_OKClick(QObject *Sender);

    Ui::TForm2 &ui() { return *m_ui; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<Ui::TForm2> m_ui;
};
