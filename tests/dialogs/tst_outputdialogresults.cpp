// What the six output properties dialogs give back to the service window,
// run as the program runs them: nothing after Cancel, and nothing after the
// close box either, whatever was handed in.
#include "core/OutputTypes.h"
#include "dialogs/DABOutputDialog.h"
#include "dialogs/EncoderOutputDialog.h"
#include "dialogs/FileOutputDialog.h"
#include "dialogs/HTTPOutputDialog.h"
#include "dialogs/OutputDialogRegistry.h"
#include "dialogs/SerialOutputDialog.h"
#include "dialogs/StandardDialogs.h"
#include "dialogs/WebOutputDialog.h"
#include "tests/support/FakePrompter.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

FileParametersPtr OneTemplate() {
    auto file = std::make_shared<clsFileParameters>();
    file->SetSourceFileName(QStringLiteral("/tpl/now.htm"));
    file->SetDestinationFileName(QStringLiteral("now.htm"));
    return file;
}

// An output of the kind as the service window hands one in; the file and
// web outputs hold a template file, so their dialogs open without Add File.
OutputPtr HandedIn(qint32 kind) {
    switch (kind) {
    case OutputTypeDAB:
        return std::make_shared<clsZNTDABOutput>();
    case OutputTypeEncoder:
        return std::make_shared<clsZNTEncoderOutput>();
    case OutputTypeFile: {
        auto output = std::make_shared<clsZNTFileOutput>();
        output->AddUpdateFile(OneTemplate());
        return output;
    }
    case OutputTypeSerial:
        return std::make_shared<clsZNTSerialOutput>();
    case OutputTypeHTTP:
        return std::make_shared<clsZNTHTTPOutput>();
    default: {
        auto output = std::make_shared<clsZNTWebOutput>();
        output->AddUpdateFile(OneTemplate());
        return output;
    }
    }
}

// Ends the shown properties dialog as the user would: "close" through the
// close box, "cancel" with its Cancel button.
void EndShownDialog(const QString& how) {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
        QTimer::singleShot(10, [how] { EndShownDialog(how); });
        return;
    }
    if (how == "close") {
        dialog->close();
        return;
    }
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Cancel")) {
            button->click();
            return;
        }
    }
    QFAIL("no Cancel button");
}

} // namespace

class TestOutputDialogResults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { RegisterOutputKindDialogs(); }

    void resultOfEachKind_data() {
        QTest::addColumn<qint32>("kind");
        QTest::addColumn<QString>("how");
        const struct {
            qint32 kind;
            const char* name;
        } kinds[] = {{OutputTypeWeb, "Web"},   {OutputTypeEncoder, "Encoder"},
                     {OutputTypeFile, "File"}, {OutputTypeDAB, "DAB"},
                     {OutputTypeHTTP, "HTTP"}, {OutputTypeSerial, "Serial"}};
        for (const auto& entry : kinds) {
            for (const char* how : {"close", "cancel"})
                QTest::addRow("%s %s", entry.name, how) << entry.kind << QString::fromLatin1(how);
        }
    }
    void resultOfEachKind() {
        QFETCH(qint32, kind);
        QFETCH(QString, how);
        FakePrompter prompter;
        ScopedPrompter scoped(prompter);
        const OutputPtr handedIn = HandedIn(kind);
        StandardServiceDialogs dialogs;
        QTimer::singleShot(0, [how] { EndShownDialog(how); });
        const OutputPtr result = dialogs.RunOutputProperties(kind, handedIn);
        QCOMPARE(result, OutputPtr());
        QVERIFY(prompter.texts().isEmpty());
    }
};

QTEST_MAIN(TestOutputDialogResults)
#include "tst_outputdialogresults.moc"
