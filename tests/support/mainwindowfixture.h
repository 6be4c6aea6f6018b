#pragma once

#include "stringgrid.h"
#include "tform1.h"
#include "tform2.h"
#include "ui_tform1.h"
#include "unit2.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A shown main window started in a fresh folder that holds the six reference
// files, with the column-count dialog beside it.
class MainWindowFixture
{
public:
    // Each reference file gets these bytes; by default two pairs per file.
    explicit MainWindowFixture(const QByteArray &referenceBytes = defaultReferenceBytes())
    {
        QVERIFY(folder.isValid());
        for (const char *name : { "mounts.txt", "subunits.txt", "lights.txt", "upgrades.txt",
                 "cargoimport.txt", "cargo.txt" })
            writeFile(QString::fromLatin1(name), referenceBytes);
        QDir::setCurrent(folder.path());
        // Recovery journals go to the test's own folder.
        qputenv("XDG_STATE_HOME", QFile::encodeName(path(QStringLiteral("state"))));
        window = std::make_unique<TForm1>();
        Unit2::Form2 = new TForm2(window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    ~MainWindowFixture() { Unit2::Form2 = nullptr; }

    static QByteArray defaultReferenceBytes() { return "\"Alpha\",\"A1\",\n\"Beta\",\"B2\",\n"; }

    QString path(const QString &name) const { return folder.filePath(name); }

    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    QByteArray readFile(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    Ui::TForm1 &ui() const { return window->ui(); }
    tabwick::StringGrid &grid() const { return *window->ui().csv; }
    QString status() const { return window->ui().StatPanel0->text(); }

    QTemporaryDir folder;
    std::unique_ptr<TForm1> window;
};
