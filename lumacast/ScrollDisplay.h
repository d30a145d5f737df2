#pragma once

#include <QList>
#include <QString>

#include <functional>

// What Lumacast shows, without a window: one DLS text per service, its
// measured width and its scroll position (all in twips), the caption that
// belongs to each service, and which service is shown. Services are
// numbered from 1.
class ScrollDisplay {
public:
    static const QString kCaption;
    static constexpr int kStepTwips = 50;

    // Measures a text's drawn width in twips with the text area's font.
    using Measure = std::function<int(const QString&)>;

    // What the text area holds: the last text printed and where. It keeps it
    // while nothing new is printed.
    struct Drawing {
        bool present = false;
        QString text;
        int position = 0;
    };

    void setMeasure(Measure measure) { m_measure = std::move(measure); }
    // The text area's inner width; positions right of it are put at it.
    void setAreaWidth(int twips);
    int areaWidth() const { return m_areaWidth; }

    // Adds a service whose text will enter from the right; the first one
    // added becomes the shown one. Returns its number.
    int addService();
    void clear();
    int serviceCount() const { return int(m_services.size()); }
    int current() const { return m_current; }

    // Puts a new text in place of service `index` (line breaks removed) and
    // prints one step of the shown service.
    void newText(int index, const QString& text, bool resetPosition);
    // One scroll step of the shown service; false when nothing was printed.
    bool step();

    // Arrow buttons: the neighbouring service (wrapping round) is shown and
    // takes over the scroll position of the one shown before.
    void showPrevious();
    void showNext();
    // Popup entry: that service is shown, its own position kept.
    void show(int index);

    // Connection events change the service's caption.
    void setConnected(int index, bool connected, const QString& address, const QString& client);
    void setDisconnected(int index);
    // The window caption: set from a service's caption on connection events
    // and on switching by the arrow buttons.
    QString windowCaption() const { return m_windowCaption; }

    QString text(int index) const;
    int textWidth(int index) const;
    int position(int index) const;
    QString caption(int index) const;
    const Drawing& drawing() const { return m_drawing; }

private:
    struct Service {
        QString text;
        int width = 0;
        int position = 0;
        QString caption = kCaption;
    };

    bool valid(int index) const { return index >= 1 && index <= m_services.size(); }
    void moveTo(int index);

    Measure m_measure;
    int m_areaWidth = 0;
    QList<Service> m_services;
    int m_current = 0;
    QString m_windowCaption = kCaption;
    Drawing m_drawing;
};
