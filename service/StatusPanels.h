#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The service window's status bar as data: four panels by key, in order
// "steerlink", "bouncecontrol", "travel", "information", each with a text
// and a visibility, and the bar's own visibility.
class StatusPanels : public QObject {
    Q_OBJECT

public:
    static const QStringList Keys;

    explicit StatusPanels(QObject* parent = nullptr);

    // "" for an unknown key; setting an unknown key does nothing.
    QString Text(const QString& key) const;
    void SetText(const QString& key, const QString& text);
    bool PanelVisible(const QString& key) const;
    void SetPanelVisible(const QString& key, bool visible);

    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);

signals:
    void changed();

private:
    int IndexOf(const QString& key) const { return int(Keys.indexOf(key)); }

    QStringList m_texts;
    QList<bool> m_panelVisible;
    bool m_visible = true;
};
