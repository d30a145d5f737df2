#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>

// One cart of the audio wall as the program holds it in memory.
struct CartInfo {
    QString Title1; // exactly 50 characters, blank padded
    QString Title2;
    QString Title3;
    qint32 BackColor = 0;
    qint32 ForeColor = 0;
    qint16 EndingType = 0; // 1 ends, 2 fades
    float Marker1 = 0;
    float Marker2 = 0;
    qint16 CartInt1 = 0;
    qint16 CartInt2 = 0;
    qint16 CartInt3 = 0;
    qint16 CartInt4 = 0;
    qint16 CartInt5 = 0;
    std::array<double, 5> CartDoubles{};
    std::array<qint16, 5> CartInts{};
    float IntroStart = 0;
    float IntroEnd = 0;
    float Outro = 0;
    float Length = 0; // -1: no audio
    float Start = 0;
    float End = 0;
    float Duration = 0;
    float Marker3 = 0;
    float Marker4 = 0;
    qint16 HasMarkers3And4 = 0; // -1 when markers 3 and 4 are set
    qint32 CartLong = 0;
    qint16 CartInt6 = 0;

    bool operator==(const CartInfo&) const = default;
};

// The 300-byte record of a cart list file, field by field. Text fields keep
// their raw bytes (windows-1252), so NUL padding survives until conversion.
struct CartListRecord {
    static constexpr qsizetype Size = 300;
    static constexpr int HeadWidth = 20;
    static constexpr int TailWidth = 30;
    static constexpr int ListTextWidth = 24;

    std::array<QByteArray, 3> TitleHead; // Title1Head .. Title3Head
    qint32 BackColor = 0;
    qint32 ForeColor = 0;
    qint16 EndingType = 0;
    std::array<QByteArray, 3> TitleTail; // Title1Tail .. Title3Tail
    QByteArray ListText;
    qint32 CartLong = 0;
    qint16 CartInt6 = 0;
    float Marker1 = 0;
    float Marker2 = 0;
    qint16 ListInt1 = 0;
    qint16 ListInt2 = 0;
    std::array<qint16, 5> CartInt{}; // CartInt1 .. CartInt5
    std::array<double, 5> CartDoubles{};
    std::array<qint16, 5> CartInts{};
    float IntroStart = 0;
    float IntroEnd = 0;
    float Outro = 0;
    float Length = 0;
    float Start = 0;
    float End = 0;
    float Duration = 0;
    float Marker3 = 0;
    float Marker4 = 0;
    qint16 HasMarkers3And4 = 0;

    // Reads the fields from 300 bytes (missing bytes read as zero).
    static CartListRecord fromBytes(const QByteArray& bytes);
    // The 300 bytes of the record; text fields are cut or zero-filled to width.
    QByteArray toBytes() const;
};

constexpr int CartTitleWidth = 50;

// Pads with blanks or cuts to exactly 50 characters.
QString FitCartTitle(const QString& text);

CartListRecord ConvertCartInfoToListRecord(const CartInfo& info);
CartInfo ConvertListRecordToCartInfo(const CartListRecord& record);
