#pragma once

#include <QString>
#include <QtGlobal>

// Output kinds. The service keeps one list per kind and names the kind by its
// code in its events; codes 6 to 13 name no kind.
enum OutputType : qint32 {
    OutputTypeDAB = 1,
    OutputTypeEncoder = 2,
    OutputTypeFile = 3,
    OutputTypeRDS = 4, // reserved: no output class, its list stays empty
    OutputTypeSerial = 5,
    OutputTypeHTTP = 14,
    OutputTypeWeb = 15,
};

// The highest kind code; per-kind tables run from 1 to this.
constexpr qint32 NumberOfOutputTypes = 15;

// An output's status code (its Status property).
enum OutputStatus : qint32 {
    OutputStatusOff = 0,
    OutputStatusConnecting = 1,
    OutputStatusConnected = 2,
    OutputStatusLoggingOn = 3,
    OutputStatusOK = 4,
    OutputStatusError = 5,
    OutputStatusSourceFileProblem = 6,
    OutputStatusDestFileProblem = 7,
    OutputStatusFTPProblem = 8,
    OutputStatusStarting = 9,
    OutputStatusPaused = 10,
    OutputStatusStopping = 11,
    OutputStatusStopped = 12,
};

// Display colours of the status words, as 0x00BBGGRR values. The window
// colour is the system colour index 5 with the high bit set; the display
// resolves it to the current window background.
constexpr qint32 StatusColorYellow = 0x0000FFFF;
constexpr qint32 StatusColorRed = 0x000000FF;
constexpr qint32 StatusColorWindow = qint32(0x80000005u);

// True for the codes that have a list of their own (1, 2, 3, 4, 5, 14, 15).
bool IsOutputKind(qint32 outputType);
// The kind's word in log lines ("DAB", "Encoder", "File", "RDS", "Serial",
// "HTTP", "Web"); empty for codes without a kind.
QString OutputTypeLogWord(qint32 outputType);
// The kind's subkey below the service's settings key ("DAB", "Encoder",
// "File", "RDS", "Serial", "HTTPRequest", "Web"); empty for codes without a kind.
QString OutputTypeSubkey(qint32 outputType);
