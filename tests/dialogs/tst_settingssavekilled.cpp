// The service settings dialog's OK writes all its values in one settings
// batch: a process killed (SIGKILL) at a random moment of its saving leaves
// the old or the new settings in the database, never a mix of both.
#include "SettingsSaveRound.h"
#include "TestInstallation.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

class TestSettingsSaveKilled : public QObject {
    Q_OBJECT

private slots:
    void killedSaveLeavesOneWholeRound();
};

void TestSettingsSaveKilled::killedSaveLeavesOneWholeRound() {
    TestInstallation installation;
    QVERIFY(WriteServiceSettingsFields(1, SettingsOfRound(0)));

    const int rounds = 12;
    int lastSeen = 0;
    for (int i = 1; i <= rounds; ++i) {
        const int first = i * 100000;
        QProcess saver;
        saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        saver.start(QStringLiteral(ZNT_SETTINGS_SAVE_LOOP), {QString::number(first)});
        QVERIFY2(saver.waitForStarted(10000), qPrintable(saver.errorString()));
        // Killed after its first save, some way into a later one.
        QVERIFY(saver.waitForReadyRead(30000));
        QTest::qWait(int(QRandomGenerator::global()->bounded(40)));
        saver.kill(); // SIGKILL
        QVERIFY(saver.waitForFinished(10000));
        QCOMPARE(saver.exitStatus(), QProcess::CrashExit);

        // Reads as the dialog would: the whole of one round.
        const ServiceSettingsFields stored = ReadServiceSettingsFields(1);
        const QString name = stored.serviceName;
        QVERIFY2(name.startsWith(QLatin1String("Round ")), qPrintable(name));
        const int round = name.mid(6).toInt();
        QVERIFY2(round >= first, qPrintable(name)); // its first save had landed
        QCOMPARE(SettingsText(stored), SettingsText(SettingsOfRound(round)));
        lastSeen = round;
    }
    QVERIFY(lastSeen > 0);
}

QTEST_GUILESS_MAIN(TestSettingsSaveKilled)
#include "tst_settingssavekilled.moc"
