/*
 * Builds and hands out the transport objects that outputs run on, kept in four lists chosen by
 * output type. Ensure is how a list grows: it calls Create, which picks a builder that makes the
 * object as a child of this one and connects its signals. Element reads without creating, and the
 * typed getters and CloseElement go through it. Element numbers start at 1 while list positions
 * start at 0, and no list is shortened here, so a number keeps its object.
 */
#include "service/ControlArrays.h"

#include "core/OutputTypes.h"
#include "platform/dab/DabClientControl.h"
#include "platform/net/SocketControl.h"
#include "platform/serial/SerialPortControl.h"

#include <QMetaObject>

ControlArrays::ControlArrays(QObject* parent)
    : QObject(parent), m_serialLines(std::make_shared<SerialLineRecord>()) {
    for (const qint32 kind : {OutputTypeDAB, OutputTypeEncoder, OutputTypeHTTP, OutputTypeSerial})
        Ensure(kind, 1);
}

ControlArrays::~ControlArrays() = default;

bool ControlArrays::HasArray(qint32 outputType) {
    return outputType == OutputTypeDAB || outputType == OutputTypeEncoder ||
           outputType == OutputTypeHTTP || outputType == OutputTypeSerial;
}

QList<QObject*>* ControlArrays::ArrayOf(qint32 outputType) {
    // The lookup lives in the const overload alone. Casting its const away is legal because the
    // lists are members of this non-const object; nullptr passes through unchanged.
    return const_cast<QList<QObject*>*>(std::as_const(*this).ArrayOf(outputType));
}

const QList<QObject*>* ControlArrays::ArrayOf(qint32 outputType) const {
    switch (outputType) {
    case OutputTypeDAB:
        return &m_dab;
    case OutputTypeEncoder:
        return &m_encoder;
    case OutputTypeHTTP:
        return &m_http;
    case OutputTypeSerial:
        return &m_serial;
    default:
        return nullptr;
    }
}

QObject* ControlArrays::Ensure(qint32 outputType, int n) {
    QList<QObject*>* array = ArrayOf(outputType);
    if (!array || n < 1)
        return nullptr;
    // With one element present, a call for n = 3 appends numbers 2 and 3 and returns the object at
    // position 2. The size is read again for each append, so the index given to Create is the
    // number the element will keep and report in its events.
    while (array->size() < n)
        array->append(Create(outputType, int(array->size()) + 1));
    return array->at(n - 1);
}

QObject* ControlArrays::Element(qint32 outputType, int n) const {
    const QList<QObject*>* array = ArrayOf(outputType);
    if (!array || n < 1 || n > array->size())
        return nullptr;
    return array->at(n - 1);
}

int ControlArrays::UBound(qint32 outputType) const {
    const QList<QObject*>* array = ArrayOf(outputType);
    return array ? int(array->size()) : 0;
}

SerialPortControl* ControlArrays::commSerial(int index) const {
    // qobject_cast turns nullptr into nullptr, so an index outside the list gives nullptr here, as
    // it does in the other typed getters.
    return qobject_cast<SerialPortControl*>(Element(OutputTypeSerial, index));
}

SocketControl* ControlArrays::sckEncoder(int index) const {
    return qobject_cast<SocketControl*>(Element(OutputTypeEncoder, index));
}

SocketControl* ControlArrays::sckHTTP(int index) const {
    return qobject_cast<SocketControl*>(Element(OutputTypeHTTP, index));
}

DabClientControl* ControlArrays::DABClient(int index) const {
    return qobject_cast<DabClientControl*>(Element(OutputTypeDAB, index));
}

QObject* ControlArrays::Create(qint32 outputType, int index) {
    switch (outputType) {
    case OutputTypeDAB:
        return NewDabClient(index);
    case OutputTypeEncoder:
        return NewSocket(false);
    case OutputTypeHTTP:
        return NewSocket(true);
    // Serial is the one type that reaches this branch, because Ensure returns early for a type
    // without a list. A further type needs its own case, or it would get a serial port.
    default:
        return NewSerial(index);
    }
}

SerialPortControl* ControlArrays::NewSerial(int index) {
    auto* port = new SerialPortControl(this);
    // An output restarted on another element after a delete still finds
    // the line its cut text left open on its port.
    port->UseLineRecord(m_serialLines);
    connect(port, &SerialPortControl::OnComm, this, [this, index] { emit SerialCommEvent(index); });
    return port;
}

SocketControl* ControlArrays::NewSocket(bool http) {
    auto* socket = new SocketControl(this);
    connect(socket, &SocketControl::Error, socket, [socket] { socket->Close(); });
    connect(socket, &SocketControl::Closed, socket, [socket] { socket->Close(); });
    if (http) {
        // The HTTP output reads its answer while it waits for it; whatever it
        // leaves behind is thrown away once its handlers have run.
        connect(socket, &SocketControl::DataArrival, socket, [socket] {
            // The queued call runs from the event loop, after the signal's direct handlers have
            // returned. With the socket as context, a pending call is dropped if the socket is
            // destroyed first.
            QMetaObject::invokeMethod(
                socket, [socket] { socket->GetData(); }, Qt::QueuedConnection);
        });
    }
    return socket;
}

DabClientControl* ControlArrays::NewDabClient(int index) {
    auto* client = new DabClientControl(this);
    // Binds an event number to a handler: raise(8) gives a callable that emits
    // DabClientEvent(index, 8). Both numbers are captured by value because the handler outlives
    // this function.
    const auto raise = [this, index](int eventNumber) {
        return [this, index, eventNumber] { emit DabClientEvent(index, eventNumber); };
    };
    connect(client, &DabClientControl::Connected, this, raise(1));
    connect(client, &DabClientControl::Connecting, this, raise(2));
    connect(client, &DabClientControl::LoggingOn, this, raise(3));
    connect(client, &DabClientControl::LoggedOn, this, raise(4));
    connect(client, &DabClientControl::LogOnFailed, this, raise(5));
    connect(client, &DabClientControl::Closing, this, raise(6));
    connect(client, &DabClientControl::Closed, this, raise(7));
    connect(client, &DabClientControl::ConnectionLost, this, raise(8));
    connect(client, &DabClientControl::ConnectFailed, this, raise(9));
    return client;
}

void ControlArrays::ShareSerialLines(const std::shared_ptr<SerialLineRecord>& record) {
    if (!record)
        return;
    // NewSerial reads this member, so ports made later join the same record as those in the loop.
    // A null record leaves the present one in use.
    m_serialLines = record;
    for (QObject* element : m_serial)
        qobject_cast<SerialPortControl*>(element)->UseLineRecord(record);
}

void ControlArrays::CloseElement(qint32 outputType, int n) {
    // The object's class picks the branch, so encoder and HTTP elements share the socket one. A
    // missing element is nullptr, fails all three casts and is left at that.
    if (DabClientControl* client = qobject_cast<DabClientControl*>(Element(outputType, n))) {
        if (client->ConnectionState() != DabClientControl::StateClosed)
            client->CloseConnection();
    } else if (auto* socket = qobject_cast<SocketControl*>(Element(outputType, n))) {
        if (socket->State() != SocketControl::StateClosed)
            socket->Close();
    } else if (auto* port = qobject_cast<SerialPortControl*>(Element(outputType, n))) {
        if (port->PortOpen())
            port->setPortOpen(false);
    }
}

void ControlArrays::CloseAll() {
    for (const qint32 kind : {OutputTypeDAB, OutputTypeEncoder, OutputTypeHTTP, OutputTypeSerial}) {
        for (int i = 1; i <= UBound(kind); ++i)
            CloseElement(kind, i);
    }
}
