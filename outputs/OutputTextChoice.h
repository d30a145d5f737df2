#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>

class Clock;
class clsZNTService;

// The settings of a serial or DAB output that choose its line of text.
struct OutputTextSettings {
    QString SimpleTextFormat; // template of the main text
    QString AlternateStrings; // "|"-separated templates or "FILE:" schedule-file entries
    bool AlternateStringsWhenEmpty = false; // alternates only when the main text is empty
    QString AppendCharsFormat;              // appended characters, with escape codes ("{0D}{0A}")
    qint16 MaxNumberChars = 0; // limit including the appended characters; 0 or less: none
};

// Where the choice reads the time and its random numbers. Empty members mean
// the program's own: the program-wide clock and a generator seeded from the
// time of day on every pick. Schedule files named without a folder are read
// from the installation root.
struct OutputTextSources {
    const Clock* clock = nullptr;
    std::function<double()> random; // uniform in [0, 1)
};

// Chooses the one line an output sends in this update: the expanded simple
// text and the alternate strings (schedule files included) that apply now
// are the candidates; one is picked at random, the appended characters are
// added and the text is cut so that the whole fits the limit. "" when there
// is no candidate (logged as such).
QString ChooseOutputText(const OutputTextSettings& settings, const clsZNTService& ParentService,
                         bool stripLineBreaks, const OutputTextSources& sources = {});

// Whether a schedule line "days|hours|text" applies at `now`; the text field
// (trimmed) goes to text. Lines of fewer than three fields never apply.
bool ScheduleLineApplies(const QString& line, const QDateTime& now, QString& text);
