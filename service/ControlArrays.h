#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <memory>

class DabClientControl;
class SerialLineRecord;
class SerialPortControl;
class SocketControl;

// The window's four transport control arrays: serial ports (commSerial),
// encoder and HTTP sockets (sckEncoder, sckHTTP) and DAB clients
// (DABClient). Each starts with element 1; element n is lent to output n of
// its kind and is created on demand, the missing elements in ascending
// order. Elements live as long as the arrays. The serial ports share one
// record of the lines a cut text left open on each device: the window's own,
// or the program's when the main window hands it in.
//
// Socket events are handled here: an error or a close by the peer closes the
// socket, and data an HTTP output did not take is discarded. Serial and DAB
// events are passed on with the element's index.
class ControlArrays : public QObject {
    Q_OBJECT

public:
    explicit ControlArrays(QObject* parent = nullptr);
    ~ControlArrays() override;

    // True for the kinds whose outputs get an array element: DAB, Encoder,
    // HTTP and Serial.
    static bool HasArray(qint32 outputType);

    // Element n of the kind's array, creating the missing elements up to n
    // first; nullptr for a kind without an array or n below 1.
    QObject* Ensure(qint32 outputType, int n);
    // Element n when it exists; nullptr otherwise.
    QObject* Element(qint32 outputType, int n) const;
    // The highest existing index of the kind's array (0 without an array).
    int UBound(qint32 outputType) const;

    SerialPortControl* commSerial(int index) const;
    SocketControl* sckEncoder(int index) const;
    SocketControl* sckHTTP(int index) const;
    DabClientControl* DABClient(int index) const;

    // The serial ports, those there are and those made later, keep the
    // lines left open in `record`.
    void ShareSerialLines(const std::shared_ptr<SerialLineRecord>& record);

    // Closes the transport of one element, whatever it holds.
    void CloseElement(qint32 outputType, int n);
    // Closes every element's transport: DAB connections that are not
    // closed, sockets that are not closed, serial ports that are open.
    void CloseAll();

signals:
    // OnComm of commSerial(index).
    void SerialCommEvent(int index);
    // One of the first nine events of DABClient(index), numbered from 1
    // (1: Connected ... 9: ConnectFailed).
    void DabClientEvent(int index, int eventNumber);

private:
    QList<QObject*>* ArrayOf(qint32 outputType);
    const QList<QObject*>* ArrayOf(qint32 outputType) const;
    QObject* Create(qint32 outputType, int index);
    SerialPortControl* NewSerial(int index);
    SocketControl* NewSocket(bool http);
    DabClientControl* NewDabClient(int index);

    QList<QObject*> m_serial;
    QList<QObject*> m_encoder;
    QList<QObject*> m_http;
    QList<QObject*> m_dab;
    std::shared_ptr<SerialLineRecord> m_serialLines;
};
