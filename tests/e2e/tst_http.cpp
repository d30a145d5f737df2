#include "E2eHarness.h"
#include "E2eOutputs.h"
#include "HttpTestServer.h"

#include <QtTest>

using namespace e2e;

// An HTTP output of the built znt against a recording HTTP server: the
// request line with the item's text encoded, and Basic authorization.
class HttpTest : public QObject {
    Q_OBJECT

private slots:
    void requestLineAndAuthorization() {
        Station station;
        HttpTestServer server(station.Path("http"));
        QVERIFY(server.start());
        station.Seed([&](clsZNTService& service) {
            auto http = HttpOutputFor(server.port());
            http->bAuthentication = true;
            http->mstrUsername = "station";
            http->mstrPassword = "s3cret";
            service.AddHTTPOutput(http);
        });
        QVERIFY2(station.Start(), qPrintable(station.Error()));

        // & # ? % and a character outside ASCII (é, 0xE9 in windows-1252).
        QVERIFY(station.controller.Send(
            "SET_CURRENT_ITEM ItemName=\"Tom & Jerry #1? 100% Caf\xE9\" ItemType=7"));
        QVERIFY(WaitUntil([&] { return !server.requests().isEmpty(); }));
        const HttpTestServer::Request request = server.requests().constFirst();
        QCOMPARE(request.requestLine,
                 QByteArray("GET /nowplaying?title=Tom+%26+Jerry+%231%3F+100%25+Caf%E9 HTTP/1.1"));
        QCOMPARE(request.header("Authorization"),
                 "Basic " + QByteArray("station:s3cret").toBase64());
        QCOMPARE(request.header("Host"), "127.0.0.1:" + QByteArray::number(server.port()));
        QVERIFY(station.Stop());
    }
};

QTEST_GUILESS_MAIN(HttpTest)
#include "tst_http.moc"
