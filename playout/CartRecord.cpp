/*
 * Translates a cart between the 300 raw bytes of a list file record, the CartListRecord that
 * mirrors them field by field, and the CartInfo the program works with. Reading goes through
 * fromBytes, then ConvertListRecordToCartInfo; writing through ConvertCartInfoToListRecord, then
 * toBytes. The byte layout follows from the order of the reads and writes, so fromBytes and
 * toBytes must change together. Titles need the most work: the record splits each 50-character
 * line into a 20-byte head and a 30-byte tail.
 */
#include "playout/CartRecord.h"

#include "platform/Cp1252.h"
#include "playout/LittleEndian.h"

namespace {

// Gives exactly width bytes whatever comes in, so a short or empty field cannot shift the fields
// behind it.
QByteArray FixedWidth(const QByteArray& bytes, int width) {
    QByteArray out = bytes.left(width);
    out.resize(width, '\0');
    return out;
}

// The text of a title tail: up to its first NUL.
QString TailText(const QByteArray& tail) {
    const qsizetype nul = tail.indexOf('\0');
    return Cp1252::decode(nul < 0 ? tail : tail.left(nul));
}

} // namespace

QString FitCartTitle(const QString& text) {
    return text.leftJustified(CartTitleWidth, QLatin1Char(' '), true);
}

CartListRecord CartListRecord::fromBytes(const QByteArray& bytes) {
    CartListRecord r;
    LeReader in(bytes);
    for (QByteArray& head : r.TitleHead)
        head = in.bytes(HeadWidth);
    r.BackColor = in.int32();
    r.ForeColor = in.int32();
    r.EndingType = in.int16();
    // The tails lie apart from their heads: 60 bytes of heads, two colours and the ending type put
    // the first tail at offset 70.
    for (QByteArray& tail : r.TitleTail)
        tail = in.bytes(TailWidth);
    r.ListText = in.bytes(ListTextWidth);
    r.CartLong = in.int32();
    r.CartInt6 = in.int16();
    r.Marker1 = in.single();
    r.Marker2 = in.single();
    r.ListInt1 = in.int16();
    r.ListInt2 = in.int16();
    for (qint16& v : r.CartInt)
        v = in.int16();
    for (double& v : r.CartDoubles)
        v = in.dbl();
    for (qint16& v : r.CartInts)
        v = in.int16();
    // These nine singles fill offsets 262 to 297; the 16-bit flag after them completes the 300
    // bytes.
    for (float* v : {&r.IntroStart, &r.IntroEnd, &r.Outro, &r.Length, &r.Start, &r.End, &r.Duration,
                     &r.Marker3, &r.Marker4})
        *v = in.single();
    r.HasMarkers3And4 = in.int16();
    return r;
}

QByteArray CartListRecord::toBytes() const {
    QByteArray bytes(Size, '\0');
    LeWriter out(bytes);
    for (const QByteArray& head : TitleHead)
        out.bytes(FixedWidth(head, HeadWidth));
    out.int32(BackColor);
    out.int32(ForeColor);
    out.int16(EndingType);
    for (const QByteArray& tail : TitleTail)
        out.bytes(FixedWidth(tail, TailWidth));
    out.bytes(FixedWidth(ListText, ListTextWidth));
    out.int32(CartLong);
    out.int16(CartInt6);
    out.single(Marker1);
    out.single(Marker2);
    out.int16(ListInt1);
    out.int16(ListInt2);
    for (qint16 v : CartInt)
        out.int16(v);
    for (double v : CartDoubles)
        out.dbl(v);
    for (qint16 v : CartInts)
        out.int16(v);
    for (float v : {IntroStart, IntroEnd, Outro, Length, Start, End, Duration, Marker3, Marker4})
        out.single(v);
    out.int16(HasMarkers3And4);
    return bytes;
}

CartListRecord ConvertCartInfoToListRecord(const CartInfo& info) {
    CartListRecord r;
    const QString titles[3] = {info.Title1, info.Title2, info.Title3};
    for (int i = 0; i < 3; ++i) {
        // Fitting comes first so that the cut at 20 leaves exactly 30 bytes for the tail: a title
        // of 25 characters gives a full head and a tail of 5 characters and 25 blanks.
        const QByteArray line = Cp1252::encode(FitCartTitle(titles[i]));
        r.TitleHead[i] = line.left(CartListRecord::HeadWidth);
        r.TitleTail[i] = line.mid(CartListRecord::HeadWidth, CartListRecord::TailWidth);
    }
    // ListText, ListInt1 and ListInt2 have no counterpart in CartInfo, so a record built from a
    // cart holds zeros there, even if the cart was read from a record that had values.
    r.ListText = QByteArray(CartListRecord::ListTextWidth, '\0');
    r.BackColor = info.BackColor;
    r.ForeColor = info.ForeColor;
    r.EndingType = info.EndingType;
    r.CartLong = info.CartLong;
    r.CartInt6 = info.CartInt6;
    r.Marker1 = info.Marker1;
    r.Marker2 = info.Marker2;
    r.CartInt = {info.CartInt1, info.CartInt2, info.CartInt3, info.CartInt4, info.CartInt5};
    r.CartDoubles = info.CartDoubles;
    r.CartInts = info.CartInts;
    r.IntroStart = info.IntroStart;
    r.IntroEnd = info.IntroEnd;
    r.Outro = info.Outro;
    r.Length = info.Length;
    r.Start = info.Start;
    r.End = info.End;
    r.Duration = info.Duration;
    r.Marker3 = info.Marker3;
    r.Marker4 = info.Marker4;
    r.HasMarkers3And4 = info.HasMarkers3And4;
    return r;
}

CartInfo ConvertListRecordToCartInfo(const CartListRecord& r) {
    CartInfo info;
    QString* titles[3] = {&info.Title1, &info.Title2, &info.Title3};
    for (int i = 0; i < 3; ++i) {
        // The head is brought to its full 20 bytes so that the tail begins at the 21st character;
        // the tail may stop early at a NUL, and FitCartTitle pads the line to 50 again.
        const QString head = Cp1252::decode(FixedWidth(r.TitleHead[i], CartListRecord::HeadWidth));
        *titles[i] = FitCartTitle(head + TailText(r.TitleTail[i]));
    }
    info.BackColor = r.BackColor;
    info.ForeColor = r.ForeColor;
    info.EndingType = r.EndingType;
    info.CartLong = r.CartLong;
    info.CartInt6 = r.CartInt6;
    info.Marker1 = r.Marker1;
    info.Marker2 = r.Marker2;
    info.CartInt1 = r.CartInt[0];
    info.CartInt2 = r.CartInt[1];
    info.CartInt3 = r.CartInt[2];
    info.CartInt4 = r.CartInt[3];
    info.CartInt5 = r.CartInt[4];
    info.CartDoubles = r.CartDoubles;
    info.CartInts = r.CartInts;
    info.IntroStart = r.IntroStart;
    info.IntroEnd = r.IntroEnd;
    info.Outro = r.Outro;
    info.Length = r.Length;
    info.Start = r.Start;
    info.End = r.End;
    info.Duration = r.Duration;
    info.Marker3 = r.Marker3;
    info.Marker4 = r.Marker4;
    info.HasMarkers3And4 = r.HasMarkers3And4;
    return info;
}
