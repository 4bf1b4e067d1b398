#pragma once

#include "core/ucommon.h"
#include "interface_pictures.h"
#include "sandbox/sandbox_server.h"
#include "ui/items/item_search.h"
#include "ui/items/uItemTree.h"
#include "ui/widgets/browser_opener.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/picture_button.h"
#include "ui/widgets/skin.h"
#include "ui/window/ufrmmain.h"
#include "window_controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include <httplib.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Small helpers shared by the GUI suites.

namespace quenbo::testsupport {

// Records every message box instead of showing it, for the length of one scope, and answers
// each with answer.
class RecordedMessages {
public:
    RecordedMessages()
    {
        m_previous = setMessageHandler([this](const MessageRequest &request) {
            shown.push_back(request);
            texts.push_back(request.text);
            return answer;
        });
    }
    ~RecordedMessages() { setMessageHandler(std::move(m_previous)); }
    RecordedMessages(const RecordedMessages &) = delete;
    RecordedMessages &operator=(const RecordedMessages &) = delete;

    // Forgets the message boxes recorded so far, once the test has checked them.
    void clear()
    {
        shown.clear();
        texts.clear();
    }

    // Every message box asked for, oldest first, and the text of each.
    std::vector<MessageRequest> shown;
    std::vector<QString> texts;
    QMessageBox::StandardButton answer = QMessageBox::Ok;

private:
    MessageHandler m_previous;
};

// Records every address handed to the browser instead of opening it, for the length of one
// scope.
class RecordedAddresses {
public:
    RecordedAddresses()
    {
        m_previous = setBrowserOpener(
            [this](const QUrl &url) { opened.push_back(url.toString().toStdString()); });
    }
    ~RecordedAddresses() { setBrowserOpener(std::move(m_previous)); }
    RecordedAddresses(const RecordedAddresses &) = delete;
    RecordedAddresses &operator=(const RecordedAddresses &) = delete;

    std::vector<std::string> opened;

private:
    BrowserOpener m_previous;
};

// Sends one mouse event straight to target, as the window system would deliver it.
inline void sendMouse(QWidget *target, QEvent::Type type, QPoint pos,
                      Qt::MouseButton button = Qt::NoButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                      ? Qt::NoButton
                                      : Qt::MouseButtons(button);
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// A single press and release of button at pos.
inline void click(QWidget *target, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    sendMouse(target, QEvent::MouseButtonPress, pos, button);
    sendMouse(target, QEvent::MouseButtonRelease, pos, button);
}

// A double-click as the window system delivers it: press, release, double-click, release.
inline void doubleClick(QWidget *target, QPoint pos)
{
    click(target, pos);
    sendMouse(target, QEvent::MouseButtonDblClick, pos, Qt::LeftButton);
    sendMouse(target, QEvent::MouseButtonRelease, pos, Qt::LeftButton);
}

// Chooses entry in box as a user does with the keys: opens its list, moves to the entry and
// presses Enter, which the box reports as activated. True when the list closed on the entry.
inline bool chooseEntry(QComboBox *box, int entry)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_F4);
    if (!QTest::qWaitFor([box] { return box->view()->isVisible(); }))
        return false;
    QTest::keyClick(box->view(), Qt::Key_Home);
    for (int i = 0; i < entry; ++i)
        QTest::keyClick(box->view(), Qt::Key_Down);
    QTest::keyClick(box->view(), Qt::Key_Return);
    return !box->view()->isVisible() && box->currentIndex() == entry;
}

// Posts a fault rule (a form such as "picture=12&kind=not_found") to the sandbox at baseUrl,
// or removes every rule for the form "clear=1". True when the sandbox took it.
inline bool postSandboxFault(const std::string &baseUrl, const std::string &form)
{
    httplib::Client client(baseUrl);
    const std::string path = form == "clear=1" ? "/__control/clear" : "/__control/fault";
    const auto result = client.Post(path.c_str(), form, "application/x-www-form-urlencoded");
    return result && result->status == 200;
}

// The item list's model, as the window's presenter keeps it.
inline const ItemListModel &itemRows(const QListView *view)
{
    return *static_cast<const ItemListModel *>(view->model());
}

// The item ids of the list's rows, top to bottom.
inline std::vector<std::string> rowIds(const QListView *view)
{
    std::vector<std::string> ids;
    const ItemListModel &model = itemRows(view);
    for (int i = 0; i < model.rowCount(); ++i)
        ids.push_back(model.row(i).record.NumIid);
    return ids;
}

// The record of the first row with this id; an empty record when there is none.
inline TTaoBaoData shownRecord(const QListView *view, const std::string &id)
{
    const ItemListModel &model = itemRows(view);
    const int row = model.rowOf(id);
    return row < 0 ? TTaoBaoData() : model.row(row).record;
}

// The row at index, in the view's viewport coordinates.
inline QRect rowRect(const QListView *view, int index)
{
    return view->visualRect(view->model()->index(index, 0));
}

// Shows the window, waits until it is exposed and stops its start-up timer, so that the test
// drives the loading itself. False when the window never appeared.
inline bool showWithoutStartup(Tfrm_main &window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    ui(window).trm_load->stop();
    return true;
}

// The main window over folder, shown as showWithoutStartup leaves it; null when it never
// appeared.
inline std::unique_ptr<Tfrm_main> openWindow(const ProgramFolder &folder)
{
    auto window = std::make_unique<Tfrm_main>(appDir(folder));
    if (!showWithoutStartup(*window))
        return nullptr;
    return window;
}

// For each suite's cleanup(), after it has released its windows: no top-level widget is left,
// shown or hidden.
inline void verifyNoWindowLeft()
{
    QStringList left;
    for (const QWidget *widget : QApplication::topLevelWidgets())
        left << QString::fromLatin1(widget->metaObject()->className()) + " \"" +
                    widget->objectName() + "\"";
    QVERIFY2(left.isEmpty(), qPrintable("windows left open: " + left.join(", ")));
}

// What the window suites share: a sandbox on a free loopback port and, for each test, a fresh
// program folder whose archive points at it, with an empty favourites database, the window over
// that folder and a record of the test's message boxes.
class SandboxedWindow {
public:
    // For initTestCase: the fonts, the sandbox and what every test's archive holds: the sandbox
    // settings with each of extraSettings in place of the one of the same name, and pictures,
    // the interface pictures unless given.
    void startSuite(const std::map<std::string, std::string> &extraSettings = {},
                    std::optional<Entries> pictures = std::nullopt)
    {
        installFontSubstitutions();
        m_suiteSettings = extraSettings;
        m_suitePictures = pictures ? std::move(*pictures) : interfacePictures();
        startSandbox();
    }

    // A sandbox started with config in place of the one running. The test's folder, once made,
    // points at it.
    void startSandbox(const sandbox::SandboxConfig &config = {})
    {
        m_sandbox.reset();
        m_sandbox = std::make_unique<sandbox::SandboxServer>(config);
        m_sandbox->start();
        // Stopping a sandbox whose thread has not begun serving yet would wait for ever: one
        // answered control request, which the sandbox does not log, shows that it serves.
        QVERIFY(postSandboxFault(m_sandbox->baseUrl(), "clear=1"));
        if (m_folder)
            writeArchive();
    }

    // For init, or later in a test that needs a folder of its own: the window closed, a fresh
    // program folder whose archive holds the suite's settings with each of extraSettings in
    // place of the one of the same name and pictures in place of the suite's, an empty
    // favourites database and, first in a test, the record of its message boxes.
    void startTest(const std::map<std::string, std::string> &extraSettings = {},
                   std::optional<Entries> pictures = std::nullopt)
    {
        closeWindow();
        if (!m_messages)
            m_messages = std::make_unique<RecordedMessages>();
        m_testSettings = extraSettings;
        m_testPictures = std::move(pictures);
        m_folder = std::make_unique<ProgramFolder>();
        writeArchive();
        m_folder->createDatabase();
    }

    // The window over the test's folder in place of one open, shown with its first loading left
    // to the test and the loading indicator hidden. The test starts here with startTest() unless
    // it has started already. False when the window never appeared.
    bool openWindow()
    {
        createWindow();
        if (!showWithoutStartup(*m_window))
            return false;
        ui(m_window).pnl_load->hide();
        return true;
    }

    // As openWindow, for a test that shows the window itself: not shown yet, so its first
    // loading starts when it first shows.
    void createWindow()
    {
        if (!m_folder)
            startTest();
        m_window = std::make_unique<Tfrm_main>(appDir(*m_folder));
    }

    void closeWindow() { m_window.reset(); }

    // For cleanup: releases the window, the sandbox's faults and the folder, then fails the test
    // on a message box it did not expect (it may clear messages() first) or a window left open.
    void finishTest()
    {
        // A shop menu a test left open is closed first, as Escape would close it.
        if (m_window)
            ui(m_window).Pop_MShop->hide();
        closeWindow();
        postSandboxFault(m_sandbox->baseUrl(), "clear=1");
        const std::vector<QString> shown = m_messages ? m_messages->texts : std::vector<QString>{};
        m_messages.reset();
        m_folder.reset();
        if (!shown.empty())
            QFAIL(qPrintable(shown.front()));
        verifyNoWindowLeft();
    }

    sandbox::SandboxServer &sandbox() { return *m_sandbox; }
    ProgramFolder &folder() { return *m_folder; }
    Tfrm_main &window() { return *m_window; }
    Tfrm_main *windowOrNull() const { return m_window.get(); }
    RecordedMessages &messages() { return *m_messages; }

private:
    void writeArchive()
    {
        std::map<std::string, std::string> settings = sandboxSettings(m_sandbox->baseUrl());
        for (const auto &extra : {m_suiteSettings, m_testSettings})
            for (const auto &[name, value] : extra)
                settings[name] = value;
        m_folder->writeArchive(protectedConfig(settings),
                               m_testPictures ? *m_testPictures : m_suitePictures);
    }

    std::map<std::string, std::string> m_suiteSettings;
    Entries m_suitePictures;
    std::map<std::string, std::string> m_testSettings;
    std::optional<Entries> m_testPictures;
    std::unique_ptr<sandbox::SandboxServer> m_sandbox;
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<RecordedMessages> m_messages;
    std::unique_ptr<Tfrm_main> m_window;
};

// Waits, within a generous bound, until no exchange of the window with the gateway or the
// maker's site is out and every answer has been applied.
inline bool waitForGateway(Tfrm_main &window)
{
    return QTest::qWaitFor([&] { return window.GatewayIdle(); }, 30000);
}

// Types keyword into the keyword box and presses 搜索, as a user does; true once every answer
// has come back.
inline bool searchFor(Tfrm_main &window, const QString &keyword)
{
    ui(window).E_Serch->setText(keyword);
    QTest::mouseClick(ui(window).b_Srech, Qt::LeftButton);
    return waitForGateway(window);
}

// Waits, within a generous bound, until every download worker of the window has ended and the
// thumbnails of their pictures are made.
inline bool waitForWorkers(Tfrm_main &window)
{
    return QTest::qWaitFor([&] { return window.ItemList().pictures().idle(); }, 30000);
}

}  // namespace quenbo::testsupport
