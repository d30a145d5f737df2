#include "core/SecretMask.h"

#include <QTest>

class TestSecretMask : public QObject {
    Q_OBJECT

private slots:
    void masksOnlyWhereTheSecretStands_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("masked");
        QTest::newRow("short secret inside words") << "Uploading Temp File to pages/now.tmp"
                                                   << "a"
                                                   << "Uploading Temp File to pages/now.tmp";
        QTest::newRow("echoed after a command") << "530 PASS s3cret-pw refused"
                                                << "s3cret-pw"
                                                << "530 PASS ****** refused";
        QTest::newRow("in a URL") << "ftp://user:s3cret@host/dir"
                                  << "s3cret"
                                  << "ftp://user:******@host/dir";
        QTest::newRow("whole line") << "s3cret"
                                    << "s3cret"
                                    << "******";
        QTest::newRow("every place it stands") << "pw pw-x xpw pw"
                                               << "pw"
                                               << "****** ******-x xpw ******";
        QTest::newRow("joined to a longer word") << "password1 1password"
                                                 << "password"
                                                 << "password1 1password";
        QTest::newRow("empty secret") << "text"
                                      << ""
                                      << "text";
        QTest::newRow("secret holding the mask's own characters") << "a ** b"
                                                                  << "**"
                                                                  << "a ****** b";
    }
    void masksOnlyWhereTheSecretStands() {
        QFETCH(QString, text);
        QFETCH(QString, secret);
        QFETCH(QString, masked);
        QCOMPARE(MaskSecret(text, secret), masked);
    }
};

QTEST_GUILESS_MAIN(TestSecretMask)
#include "tst_secretmask.moc"
