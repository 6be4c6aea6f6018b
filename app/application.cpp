#include "application.h"

#include "tform1.h"
#include "tform2.h"
#include "unit1.h"
#include "unit2.h"

#include <QApplication>

#include <memory>

int runApplication(int &argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tabwick"));

    // FormCreate runs inside the main window's construction; when it asks
    // the program to end, the window is never put into use.
    auto mainWindow = std::make_unique<TForm1>();
    Unit2::Form2 = new TForm2(mainWindow.get());
    if (!Unit1::terminationRequested())
        mainWindow->show();
    return app.exec();
}
