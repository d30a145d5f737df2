/*
 * Builds one output object per call for a test to add to a service: an upload, an HTTP request, a
 * ShoutCast encoder, a DAB service or a serial line. Each function makes a new object, sets the
 * fields that aim it at the test's peer and returns it by shared pointer, so the caller can still
 * change it before it is stored. The functions keep no state between calls; the four network kinds
 * share only the loopback host.
 */
#include "E2eOutputs.h"

#include "outputs/EncoderBackend.h"
#include "outputs/FileParameters.h"

namespace e2e {

namespace {

const QString kPeerHost = QStringLiteral("127.0.0.1");

} // namespace

std::shared_ptr<clsZNTWebOutput> WebOutputFor(quint16 port, const QString& user,
                                              const QString& password, const QString& source,
                                              const QString& destination) {
    auto web = std::make_shared<clsZNTWebOutput>();
    web->FTPServerName = kPeerHost;
    web->FTPServerPort = port;
    web->FTPUsername = user;
    web->FTPPassword = password;
    web->CopyAdditionalFiles = 0;
    auto file = std::make_shared<clsFileParameters>();
    file->SetSourceFileName(source);
    file->SetDestinationFileName(destination);
    web->AddUpdateFile(file);
    return web;
}

std::shared_ptr<clsZNTHTTPOutput> HttpOutputFor(quint16 port) {
    auto http = std::make_shared<clsZNTHTTPOutput>();
    http->ServerName = kPeerHost;
    // The field takes a signed 16-bit value, so the port must not exceed 32767: 40000 would become
    // -25536. Ports from FreeShortPort end at 32699 and fit.
    http->ServerPort = qint16(port);
    http->HTTPRequestType = clsZNTHTTPOutput::RequestGET;
    http->URL = QStringLiteral("/nowplaying");
    // The text continues the URL above as its query, so an item named Hello gives
    // /nowplaying?title=Hello.
    http->SimpleTextFormat = QStringLiteral("?title=<ZNT_NOW_ITEMNAME>");
    return http;
}

std::shared_ptr<clsZNTEncoderOutput> ShoutCastOutputFor(quint16 port, const QString& password,
                                                        const QString& format) {
    auto encoder = std::make_shared<clsZNTEncoderOutput>();
    encoder->EncoderType = EncoderKindShoutCast;
    encoder->SHOUTCastServerName = kPeerHost;
    // Signed 16-bit again, with the same upper limit of 32767 as in HttpOutputFor.
    encoder->SHOUTCastServerPort = qint16(port);
    encoder->SHOUTCastServerPassword = password;
    encoder->SimpleTextFormat = format;
    return encoder;
}

std::shared_ptr<clsZNTDABOutput> DabOutputFor(quint16 port, const QString& service,
                                              const QString& password) {
    auto dab = std::make_shared<clsZNTDABOutput>();
    dab->ServerName = kPeerHost;
    dab->ServerPort = port;
    dab->ServiceName = service;
    dab->ServicePassword = password;
    dab->SimpleTextFormat = QStringLiteral("<ZNT_NOW_ITEMNAME>");
    return dab;
}

std::shared_ptr<clsZNTSerialOutput> SerialOutputFor(qint16 commPort, const QString& format,
                                                    const QString& append,
                                                    const QString& travelActivate,
                                                    const QString& travelDeactivate) {
    auto serial = std::make_shared<clsZNTSerialOutput>();
    // Has to be a number mapped with Installation::SeedSerialPort, such as 3 or 4 after
    // SeedTwoSerialPorts.
    serial->CommPort = commPort;
    serial->SimpleTextFormat = format;
    serial->AppendCharsFormat = append;
    serial->TravelActivateFormat = travelActivate;
    serial->TravelDeactivateFormat = travelDeactivate;
    return serial;
}

} // namespace e2e
