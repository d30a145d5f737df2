#include "E2eHarness.h"

#include "FakePrompter.h"
#include "TestInstallation.h"
#include "app/OutputKindRegistration.h"
#include "core/OutputFactory.h"
#include "core/Registry.h"
#include "dialogs/DABOutputDialog.h"
#include "dialogs/EncoderOutputDialog.h"
#include "dialogs/FileOutputDialog.h"
#include "dialogs/HTTPOutputDialog.h"
#include "dialogs/OutputKindChooser.h"
#include "dialogs/SerialOutputDialog.h"
#include "dialogs/StandardDialogs.h"
#include "dialogs/TemplateFileDialog.h"
#include "dialogs/WebOutputDialog.h"
#include "platform/TolvaneHome.h"
#include "service/MainWindowLink.h"
#include "service/frmService.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <typeinfo>

using namespace e2e;

namespace {

// The main window as a service window sees it: nothing to do here.
class QuietMainWindow : public MainWindowLink {
public:
    void ServiceFinished() override {}
    bool ServicePropertiesChanged() const override { return false; }
    void SetServicePropertiesChanged(bool) override {}
    void ShowServicePopup(QWidget*, const QPoint&) override {}
    void ShowServiceMainPopup(QWidget*, const QPoint&) override {}
};

// Kinds in the order of the output-kind chooser's list.
const QList<qint32> kChooserOrder = {OutputTypeWeb, OutputTypeEncoder, OutputTypeFile,
                                     OutputTypeDAB, OutputTypeHTTP,    OutputTypeSerial};

// The OK button of an output kind's properties dialog; nullptr for others.
QPushButton* PropertiesOK(QWidget* modal) {
    if (auto* file = qobject_cast<frmFileOutputProperties*>(modal))
        return file->cmdOK;
    if (auto* http = qobject_cast<frmHTTPOutputProperties*>(modal))
        return http->cmdOK;
    if (auto* serial = qobject_cast<frmSerialOutputProperties*>(modal))
        return serial->cmdOK;
    if (auto* encoder = qobject_cast<frmEncoderOutputProperties*>(modal))
        return encoder->cmdOK;
    if (auto* dab = qobject_cast<frmDABOutputProperties*>(modal))
        return dab->cmdOK;
    return nullptr;
}

} // namespace

// "Add Output" on a service window, with the program's own registrations:
// the chooser and each kind's properties dialog answered as a user would
// (OK with the fields a kind needs), ending in a stored output of that kind.
class AddOutputTest : public QObject {
    Q_OBJECT

private:
    QString m_home;

    // Answers whatever modal window is up, once per tick, until `done`.
    void AnswerDialogs(qint32 kind, const QString& folder, QStringList& seen) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        seen << modal->metaObject()->className();
        // A dialog that keeps refusing OK is closed: the test fails, never hangs.
        if (seen.size() > 20) {
            modal->close();
            return;
        }
        if (auto* chooser = qobject_cast<frmAddOutputType*>(modal)) {
            chooser->listOutputType()->setCurrentRow(int(kChooserOrder.indexOf(kind)));
            QTest::keyClick(chooser, Qt::Key_Return);
        } else if (auto* file = qobject_cast<frmGetFileParameters*>(modal)) {
            file->txtSourceFile->setText(folder + "/page.tpl");
            file->txtDestination->setText(kind == OutputTypeWeb ? QString("page.htm")
                                                                : folder + "/page.htm");
            file->cmdOK->click();
        } else if (auto* web = qobject_cast<frmWebOutputProperties*>(modal)) {
            web->txtServerName->setText("127.0.0.1");
            web->txtUserName->setText("station");
            web->txtPassword->setText("secret");
            web->cmdOK->click();
        } else if (QPushButton* ok = PropertiesOK(modal)) {
            ok->click();
        } else {
            // A message box (a refused OK) or a window this test does not know.
            modal->close();
        }
    }

private slots:
    void initTestCase() {
        // The program's registrations, as main() makes them.
        RegisterOutputKinds();
    }

    void addsEachKind_data() {
        QTest::addColumn<qint32>("kind");
        QTest::newRow("File") << qint32(OutputTypeFile);
        QTest::newRow("Web") << qint32(OutputTypeWeb);
        QTest::newRow("HTTP") << qint32(OutputTypeHTTP);
        QTest::newRow("Serial") << qint32(OutputTypeSerial);
        QTest::newRow("Encoder") << qint32(OutputTypeEncoder);
        QTest::newRow("DAB") << qint32(OutputTypeDAB);
    }
    void addsEachKind() {
        QFETCH(qint32, kind);
        TestInstallation installation(TestInstallationOptions().SystemClock().LogOff());
        SettingsStore& store = installation.store();
        FakePrompter& prompter = installation.prompter;
        QVERIFY(WriteFile(installation.Path("page.tpl"), "<ZNT_NOW_ITEMNAME>"));
        // No controller port and no file polling: an information source of its own.
        const QString serviceKey = "Software\\Tolvane\\ZNT\\Service1";
        store.writeString(HKEY_LOCAL_MACHINE, serviceKey, "ServiceName", "Radio One");
        store.writeDWord(HKEY_LOCAL_MACHINE, serviceKey, "InfoSourceType", 99);

        QuietMainWindow mainWindow;
        StandardServiceDialogs dialogs;
        dialogs.SetMainWindow(&mainWindow, nullptr);
        {
            frmService window(mainWindow, dialogs);
            window.SetServiceNumber(1);
            window.Load();
            QStringList seen;
            QTimer answerer;
            connect(&answerer, &QTimer::timeout,
                    [&] { AnswerDialogs(kind, installation.Path(), seen); });
            answerer.start(20);
            window.cmdAddOutput_Click();
            answerer.stop();

            const clsZNTService& service = window.ServiceInfo();
            QVERIFY2(service.OutputCount(kind) == 1, qPrintable(seen.join(", ")));
            const OutputPtr made = OutputFactory::instance().Create(kind);
            QVERIFY(made);
            const ZNTOutput& added = *service.Output(kind, 1);
            const ZNTOutput& expected = *made;
            QCOMPARE(typeid(added).name(), typeid(expected).name());
            QVERIFY2(prompter.texts().isEmpty(), qPrintable(prompter.texts().join(" | ")));
            window.Unload();
        }
        const QString kindKey = serviceKey + "\\" + OutputTypeSubkey(kind);
        QVERIFY2(GetRegistryString(HKEY_LOCAL_MACHINE, kindKey, "NumberOutputs", "-") == "1",
                 qPrintable(store.exportRegedit4(HKEY_LOCAL_MACHINE, serviceKey)));
    }
};

QTEST_MAIN(AddOutputTest)
#include "tst_addoutput.moc"
