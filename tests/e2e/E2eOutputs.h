#pragma once

#include "outputs/DABOutput.h"
#include "outputs/EncoderOutput.h"
#include "outputs/HTTPOutput.h"
#include "outputs/SerialOutput.h"
#include "outputs/WebOutput.h"

#include <QString>

#include <memory>

// Outputs of each kind as the end-to-end tests seed them, aimed at a peer
// on 127.0.0.1. A test sets whatever else its case needs on the result.
namespace e2e {

// A Web output logging on to the FTP server on `port` as `user` and
// uploading template `source` as `destination`, with no other files.
std::shared_ptr<clsZNTWebOutput> WebOutputFor(quint16 port, const QString& user,
                                              const QString& password, const QString& source,
                                              const QString& destination);

// An HTTP output asking "GET /nowplaying?title=<item>" of the server on `port`.
std::shared_ptr<clsZNTHTTPOutput> HttpOutputFor(quint16 port);

// A ShoutCast encoder output sending `format` to the server on `port`.
std::shared_ptr<clsZNTEncoderOutput> ShoutCastOutputFor(quint16 port, const QString& password,
                                                        const QString& format);

// A DAB output sending the item's name to `service` of the server on `port`.
std::shared_ptr<clsZNTDABOutput> DabOutputFor(quint16 port, const QString& service,
                                              const QString& password);

// A Serial output on COM`commPort` sending `format` then `append` for each
// item, and the travel-flag texts given.
std::shared_ptr<clsZNTSerialOutput> SerialOutputFor(qint16 commPort, const QString& format,
                                                    const QString& append,
                                                    const QString& travelActivate,
                                                    const QString& travelDeactivate);

} // namespace e2e
