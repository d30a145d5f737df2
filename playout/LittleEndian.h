/*
 * Reads and writes the fields of binary records in little-endian order on any host. Both classes
 * keep a position that each access moves on by the field's full width, so calls must follow the
 * order of the fields in the record. They work on the caller's array by reference, and it must
 * outlive them.
 */
#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cstring>

// Field-by-field access to fixed-size little-endian records. Reads past the
// end give zero bytes; writes past the end are dropped, so a record of the
// wrong size never overruns its buffer.
class LeReader {
public:
    explicit LeReader(const QByteArray& bytes, qsizetype offset = 0)
        : m_bytes(bytes), m_pos(offset) {}

    QByteArray bytes(qsizetype count) {
        // mid gives fewer bytes near the end and resize fills up with zeros: an int32 read at
        // offset 3 of a 5-byte record gets two real bytes and two zero bytes. The position still
        // moves by four.
        QByteArray out = m_bytes.mid(m_pos, count);
        out.resize(count, '\0');
        m_pos += count;
        return out;
    }
    qint16 int16() { return qFromLittleEndian<qint16>(bytes(2).constData()); }
    qint32 int32() { return qFromLittleEndian<qint32>(bytes(4).constData()); }
    quint16 uint16() { return qFromLittleEndian<quint16>(bytes(2).constData()); }
    quint32 uint32() { return qFromLittleEndian<quint32>(bytes(4).constData()); }
    float single() {
        const quint32 bits = uint32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    double dbl() {
        const quint64 bits = qFromLittleEndian<quint64>(bytes(8).constData());
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    qsizetype position() const { return m_pos; }

private:
    const QByteArray& m_bytes;
    qsizetype m_pos;
};

class LeWriter {
public:
    explicit LeWriter(QByteArray& bytes, qsizetype offset = 0) : m_bytes(bytes), m_pos(offset) {}

    void bytes(const QByteArray& data) {
        for (qsizetype i = 0; i < data.size(); ++i, ++m_pos) {
            // Dropped bytes still advance the position, so later fields keep their offsets. The
            // array never grows; callers size it beforehand.
            if (m_pos >= 0 && m_pos < m_bytes.size())
                m_bytes[m_pos] = data.at(i);
        }
    }
    void int16(qint16 v) { put(&v, 2); }
    void int32(qint32 v) { put(&v, 4); }
    void uint16(quint16 v) { put(&v, 2); }
    void uint32(quint32 v) { put(&v, 4); }
    void single(float v) {
        quint32 bits;
        std::memcpy(&bits, &v, sizeof bits);
        uint32(bits);
    }
    void dbl(double v) {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        put(&bits, 8);
    }
    qsizetype position() const { return m_pos; }

private:
    // size must equal the width of T, at most the 8 bytes of the buffer.
    template <typename T> void put(const T* value, int size) {
        char buf[8];
        qToLittleEndian<T>(*value, buf);
        bytes(QByteArray(buf, size));
    }

    QByteArray& m_bytes;
    qsizetype m_pos;
};
