#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <functional>

// The results of sending a support file, as the support-file maker treats
// them.
enum SupportSendResult : qint32 {
    SupportSent = 0,
    SupportNoConnection = 1,
    SupportSendFailed = 2, // any other failure, described
    SupportSendEnded = 5,  // stopped or declined: nothing to report
    SupportDestinationUnreadable = 6,
    SupportInvalidEmail = 9,
    SupportEmailBlocked = 13,
    SupportSenderBlocked = 14,
};

// What the support service is sent: one multipart/form-data POST to
// `address` with the fields "email", "customer" and "reference" and the
// support file as the part "file".
struct SupportUploadRequest {
    QString address;
    QString filePath;
    QString senderEmail;
    QString customerName;
    QString reference;
};

struct SupportUploadOutcome {
    qint32 code = SupportSendFailed;
    QString description; // for SupportSendFailed
};

// Ends an upload from outside. End() while the upload waits on the event
// loop resumes it there and then: it has ended (SupportSendEnded) when End()
// returns, so whoever awaits it goes on before anything else runs. Called
// from within the upload (a progress handler), the upload ends as soon as
// the handler has returned.
class SupportUploadStop : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void End();
    bool Ended() const { return m_ended; }
    // Ready for the next upload.
    void Reset() { m_ended = false; }

signals:
    void ended();

private:
    bool m_ended = false;
};

// Whether an upload address can be used: https, or http to this machine
// only (the details sent must not cross a network in the clear).
bool SupportUploadAddressUsable(const QString& address);

// The result an HTTP answer of the support service stands for: 2xx sent,
// 422 no valid e-mail address, 403 the e-mail address is blocked, 423 the
// sender is blocked; any other answer is a failure.
qint32 SupportResultOfHttpStatus(long status);

// A peer that takes no data and sends none for this long ends an upload.
inline constexpr int kSupportUploadStalledMs = 60000;

// Sends the request on the event loop (libcurl's multi interface, driven by
// the transfer's socket events and libcurl's timer): the task returns to the
// loop at once and ends with the outcome. As the upload goes on, `progress`
// is called with the percentage sent (at most about every 100 ms, and once
// at the start) and returns true to stop the upload. It ends as stopped
// (SupportSendEnded) at once when `stop` is ended or goes away, or when the
// program is closing (WaitsCancelled). A peer that takes no data and sends
// none for `stalledMs` ends it as a failure.
QCoro::Task<SupportUploadOutcome> RunSupportUpload(SupportUploadRequest request,
                                                   std::function<bool(float percent)> progress,
                                                   QPointer<SupportUploadStop> stop = {},
                                                   int stalledMs = kSupportUploadStalledMs);
