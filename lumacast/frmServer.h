#pragma once

#include "lumacast/LumacastLayout.h"
#include "lumacast/LumacastServer.h"

#include <QList>
#include <QWidget>

class IniFile;
class Prompter;
class QAction;
class QMenu;

// Lumacast's one window: a DAB radio whose display scrolls the DLS text of
// the shown service. Right-click for the popup menu (mini mode, always on
// top, the services); the arrow buttons on the radio step through the
// services. Closing it writes the window position and ends the program.
class frmServer : public QWidget {
    Q_OBJECT

public:
    explicit frmServer(QWidget* parent = nullptr);
    ~frmServer() override;

    // Places the window from the settings and loads the services; false when
    // the first-run questions were not answered (the caller closes the
    // window, which ends the program).
    bool Load(IniFile& ini, Prompter& prompter);

    void NewDLSText(int index, const QString& text, bool resetPosition);

    LumacastServer& lumacast() { return m_lumacast; }
    bool miniMode() const { return m_miniMode; }
    bool alwaysOnTop() const { return m_alwaysOnTop; }
    QAction* miniModeAction() const { return m_miniModeAction; }
    QAction* alwaysOnTopAction() const { return m_alwaysOnTopAction; }
    // The popup entries of the services, in service order.
    QList<QAction*> serviceActions() const { return m_serviceActions; }
    QMenu* popupMenu() const { return m_popup; }

    // The text area's rectangle in pixels in the current mode.
    QRect textAreaPixels() const;

signals:
    // The window has closed and written its position.
    void unloaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void applyDisplayMode();
    void toggleMiniMode();
    void toggleAlwaysOnTop();
    void addServiceEntry(int index, const QString& loginName);
    void removeServiceEntries();
    void chooseService(int index);
    void pressArrow(LumacastLayout::Arrow arrow);
    QFont textFont() const;
    int measureTwips(const QString& text) const;
    void paintRadio(QPainter& painter) const;
    void paintTextArea(QPainter& painter) const;

    LumacastServer m_lumacast;
    QMenu* m_popup;
    QAction* m_miniModeAction;
    QAction* m_alwaysOnTopAction;
    QList<QAction*> m_serviceActions;
    bool m_miniMode = false;
    bool m_alwaysOnTop = false;
    bool m_leftPressed = false;
    bool m_rightPressed = false;
    bool m_saved = false;
};
