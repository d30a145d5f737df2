#pragma once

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

// Whether an upload address can be used: https, or http to this machine
// only (the details sent must not cross a network in the clear).
bool SupportUploadAddressUsable(const QString& address);

// The result an HTTP answer of the support service stands for: 2xx sent,
// 422 no valid e-mail address, 403 the e-mail address is blocked, 423 the
// sender is blocked; any other answer is a failure.
qint32 SupportResultOfHttpStatus(long status);

// Sends the request. The transfer runs on a worker thread of its own while
// this thread's events keep running (nested-loop waits); about every 100 ms
// `progress` is called with the percentage sent and returns true to stop the
// upload. A peer that stops taking data for a minute ends it as a failure.
SupportUploadOutcome RunSupportUpload(const SupportUploadRequest& request,
                                      const std::function<bool(float percent)>& progress);
