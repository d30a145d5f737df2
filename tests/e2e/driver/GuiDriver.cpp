// Test-only: loaded into the built znt with LD_PRELOAD by the end-to-end
// tests, never linked into a program. When ZNT_E2E_DRIVER names a local
// socket, it listens there and does what a user would do with the program's
// windows, one command per line (fields separated by tabs), one reply line
// per command ("ok", "ok\t<text>" or "error\t<why>").
//
// It knows the program only as Qt sees it: window titles, class names, the
// texts of actions, buttons and labels. A command that starts a nested event
// loop (a menu command, a button) is queued, so its reply is sent first and
// the next commands are served from inside that loop.
//
//   menu <action>                 triggers the action with that text
//   activate <service>            makes that service window the active one
//   select <service> <kind> <n>   activates it and makes the n-th outputs-grid
//                                 row of that kind the current row
//   background <service> <kind> <n> <column>
//                                 the background colour ("#rrggbb") of a
//                                 cell of the n-th outputs-grid row of that
//                                 kind
//   click <window> <button>       clicks the button with that text
//   set <window> <label> <text>   fills the box of that label (or the box
//                                 that holds that text, or the text area of
//                                 the group with that title)
//   choose <window> <item>        picks the list or combo-box item that
//                                 starts with that text
//   close <window>                closes the window as its close box does
//   minimize <window>             minimises the window as a window manager
//                                 does (its state changes under it)
//   restore <window>              restores a minimised window the same way
//   answer <button>               answers the message box that is up
//   box                           the text of the message box that is up
//                                 ("none" when none is)
//   windows                       the titles of the visible windows
//
// <window> is a window title, "modal" (the active modal window) or a
// service's name (its service window).
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>

namespace {

QString Plain(QString text) {
    return text.remove(QLatin1Char('&')).trimmed();
}

// The service window whose name label shows `name`.
QWidget* ServiceWindow(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (QWidget* widget : top->findChildren<QWidget*>()) {
            if (qstrcmp(widget->metaObject()->className(), "frmService") != 0)
                continue;
            for (const QLabel* label : widget->findChildren<QLabel*>()) {
                if (label->text().trimmed() == name)
                    return widget;
            }
        }
    }
    return nullptr;
}

QWidget* FindWindow(const QString& which) {
    if (which == QLatin1String("modal"))
        return QApplication::activeModalWidget();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowTitle() == which)
            return top;
    }
    return ServiceWindow(which);
}

template <typename T> T* FindVisible(QWidget* window, const std::function<bool(T*)>& matches) {
    for (T* widget : window->findChildren<T*>()) {
        if (widget->isVisible() && matches(widget))
            return widget;
    }
    return nullptr;
}

QAction* FindAction(const QString& text) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (QAction* action : top->findChildren<QAction*>()) {
            if (Plain(action->text()) == text)
                return action;
        }
    }
    return nullptr;
}

void Activate(QWidget* serviceWindow) {
    for (QWidget* up = serviceWindow; up; up = up->parentWidget()) {
        auto* sub = qobject_cast<QMdiSubWindow*>(up);
        if (sub && sub->mdiArea()) {
            sub->mdiArea()->setActiveSubWindow(sub);
            return;
        }
    }
}

// The grid whose header names a "Status" column: the outputs grid.
QTableWidget* OutputsGrid(QWidget* serviceWindow) {
    for (QTableWidget* grid : serviceWindow->findChildren<QTableWidget*>()) {
        for (int col = 0; col < grid->columnCount(); ++col) {
            const QTableWidgetItem* header = grid->horizontalHeaderItem(col);
            if (header && header->text() == QLatin1String("Status"))
                return grid;
        }
    }
    return nullptr;
}

class GuiDriver : public QObject {
public:
    explicit GuiDriver(const QString& name) : QObject(QCoreApplication::instance()) {
        QLocalServer::removeServer(name);
        m_server.listen(name);
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* client = m_server.nextPendingConnection()) {
                connect(client, &QLocalSocket::readyRead, this, [this, client] { Serve(client); });
                connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            }
        });
    }

private:
    void Serve(QLocalSocket* client) {
        while (client->canReadLine()) {
            const QString line = QString::fromUtf8(client->readLine()).chopped(1);
            client->write(Run(line.split(QLatin1Char('\t'))).toUtf8() + '\n');
            client->flush();
        }
    }

    static QString Run(const QStringList& words) {
        const QString command = words.value(0);
        if (command == QLatin1String("menu"))
            return Menu(words.value(1));
        if (command == QLatin1String("activate") || command == QLatin1String("select"))
            return Select(words);
        if (command == QLatin1String("background"))
            return Background(words);
        if (command == QLatin1String("click"))
            return Click(words.value(1), words.value(2));
        if (command == QLatin1String("set"))
            return Set(words.value(1), words.value(2), words.value(3));
        if (command == QLatin1String("choose"))
            return Choose(words.value(1), words.value(2));
        if (command == QLatin1String("close"))
            return Close(words.value(1));
        if (command == QLatin1String("minimize") || command == QLatin1String("restore"))
            return SetState(words.value(1), command == QLatin1String("minimize")
                                                ? Qt::WindowMinimized
                                                : Qt::WindowNoState);
        if (command == QLatin1String("answer"))
            return Answer(words.value(1));
        if (command == QLatin1String("box"))
            return Box();
        if (command == QLatin1String("windows"))
            return Windows();
        return QStringLiteral("error\tunknown command ") + command;
    }

    static QString Menu(const QString& text) {
        QAction* action = FindAction(text);
        if (!action)
            return QStringLiteral("error\tno action ") + text;
        QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
        return QStringLiteral("ok");
    }

    static QString Select(const QStringList& words) {
        QWidget* service = ServiceWindow(words.value(1));
        if (!service)
            return QStringLiteral("error\tno service window ") + words.value(1);
        Activate(service);
        if (words.value(0) == QLatin1String("activate"))
            return QStringLiteral("ok");
        QTableWidget* grid = OutputsGrid(service);
        const int row = grid ? OutputRow(*grid, words.value(2), words.value(3).toInt()) : -1;
        if (row < 0)
            return NoRow(words);
        grid->setCurrentCell(row, 2);
        return QStringLiteral("ok");
    }

    static QString Background(const QStringList& words) {
        QWidget* service = ServiceWindow(words.value(1));
        if (!service)
            return QStringLiteral("error\tno service window ") + words.value(1);
        QTableWidget* grid = OutputsGrid(service);
        const int row = grid ? OutputRow(*grid, words.value(2), words.value(3).toInt()) : -1;
        const QTableWidgetItem* cell = row >= 0 ? grid->item(row, words.value(4).toInt()) : nullptr;
        if (!cell)
            return NoRow(words);
        return QStringLiteral("ok\t") + cell->background().color().name();
    }

    // The n-th row of the outputs grid whose kind cell reads `kind`; -1
    // when there is none.
    static int OutputRow(const QTableWidget& grid, const QString& kind, int n) {
        int seen = 0;
        for (int row = 0; row < grid.rowCount(); ++row) {
            const QTableWidgetItem* cell = grid.item(row, 2);
            if (cell && cell->text() == kind && ++seen == n)
                return row;
        }
        return -1;
    }

    static QString NoRow(const QStringList& words) {
        return QStringLiteral("error\tno row ") + words.value(2) + QLatin1Char(' ') +
               words.value(3);
    }

    static QString Click(const QString& which, const QString& text) {
        QWidget* window = FindWindow(which);
        if (!window)
            return QStringLiteral("error\tno window ") + which;
        QAbstractButton* button = FindVisible<QAbstractButton>(
            window, [&](QAbstractButton* b) { return Plain(b->text()) == text && b->isEnabled(); });
        if (!button)
            return QStringLiteral("error\tno button ") + text;
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        return QStringLiteral("ok");
    }

    static QString Set(const QString& which, const QString& field, const QString& text) {
        QWidget* window = FindWindow(which);
        if (!window)
            return QStringLiteral("error\tno window ") + which;
        QLineEdit* box = nullptr;
        if (QLabel* label = FindVisible<QLabel>(
                window, [&](QLabel* l) { return Plain(l->text()) == field && l->buddy(); }))
            box = qobject_cast<QLineEdit*>(label->buddy());
        if (!box)
            box = FindVisible<QLineEdit>(window, [&](QLineEdit* b) { return b->text() == field; });
        if (!box) {
            const QGroupBox* group = FindVisible<QGroupBox>(
                window, [&](QGroupBox* g) { return Plain(g->title()) == field; });
            QPlainTextEdit* area = group ? group->findChild<QPlainTextEdit*>() : nullptr;
            if (!area)
                return QStringLiteral("error\tno box ") + field;
            area->setPlainText(text);
            return QStringLiteral("ok");
        }
        box->setText(text);
        return QStringLiteral("ok");
    }

    static QString Choose(const QString& which, const QString& item) {
        QWidget* window = FindWindow(which);
        if (!window)
            return QStringLiteral("error\tno window ") + which;
        for (QComboBox* combo : window->findChildren<QComboBox*>()) {
            for (int i = 0; i < combo->count(); ++i) {
                if (combo->itemText(i).startsWith(item)) {
                    combo->setCurrentIndex(i);
                    return QStringLiteral("ok");
                }
            }
        }
        for (QListWidget* list : window->findChildren<QListWidget*>()) {
            for (int i = 0; i < list->count(); ++i) {
                if (list->item(i)->text().startsWith(item)) {
                    list->setCurrentRow(i);
                    return QStringLiteral("ok");
                }
            }
        }
        return QStringLiteral("error\tno item ") + item;
    }

    static QString Close(const QString& which) {
        QWidget* window = FindWindow(which);
        if (!window)
            return QStringLiteral("error\tno window ") + which;
        QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
        return QStringLiteral("ok");
    }

    static QString SetState(const QString& which, Qt::WindowState state) {
        QWidget* window = FindWindow(which);
        if (!window || !window->windowHandle())
            return QStringLiteral("error\tno window ") + which;
        window->windowHandle()->setWindowStates(state);
        return QStringLiteral("ok");
    }

    static QString Answer(const QString& text) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (!box || !box->isVisible())
                continue;
            for (QAbstractButton* button : box->buttons()) {
                if (Plain(button->text()) == text) {
                    QMetaObject::invokeMethod(button, &QAbstractButton::click,
                                              Qt::QueuedConnection);
                    return QStringLiteral("ok\t") + box->text().simplified();
                }
            }
            return QStringLiteral("error\tno button ") + text + QStringLiteral(" on ") +
                   box->text().simplified();
        }
        return QStringLiteral("none");
    }

    static QString Box() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (box && box->isVisible())
                return QStringLiteral("ok\t") + box->text().simplified();
        }
        return QStringLiteral("none");
    }

    static QString Windows() {
        QStringList titles;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible())
                titles << top->metaObject()->className() + QStringLiteral(":") + top->windowTitle();
        }
        return QStringLiteral("ok\t") + titles.join(QLatin1Char('|'));
    }

    QLocalServer m_server;
};

void StartGuiDriver() {
    const QString name = qEnvironmentVariable("ZNT_E2E_DRIVER");
    if (!name.isEmpty())
        new GuiDriver(name);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartGuiDriver)
