#pragma once

#include <QObject>
#include <QStringList>

namespace zr::app {

class TfrmMenu;

// One viewer per desktop session, so that the reports it remembers stay consistent: the first
// viewer started takes the program's name on the session bus, and one started after it hands
// its reports (or, without any, its wish for the main window) to that one and ends.
//
//     bus name   org.quadrel.ZeralVisualizador
//     object     /org/quadrel/ZeralVisualizador
//     interface  org.quadrel.ZeralVisualizador
//       Open(as files, i page)   opens each report in a window of its own, at `page` (from 1;
//                                0 where it was left); no files: shows the main window
//
// Without a session bus every viewer works on its own, as before.
class SessionInstance final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quadrel.ZeralVisualizador")

public:
    static constexpr const char* kService = "org.quadrel.ZeralVisualizador";
    static constexpr const char* kPath = "/org/quadrel/ZeralVisualizador";

    explicit SessionInstance(QObject* parent = nullptr);
    ~SessionInstance() override;

    // Takes the program's name on the session bus. False when another viewer holds it (or
    // there is no bus): hand the request over, or work alone.
    bool claim();
    // Gives the request to the viewer holding the name: true once it took it. `files` are
    // made absolute here, since that viewer runs in another folder.
    static bool handOver(const QStringList& files, int startPage);

    // The window that opens what is handed over; set before the event loop runs, that is
    // before any call can arrive.
    void serve(TfrmMenu& window) { m_window = &window; }

public Q_SLOTS:
    Q_SCRIPTABLE void Open(const QStringList& files, int page);

private:
    TfrmMenu* m_window = nullptr;
    bool m_registered = false;
};

} // namespace zr::app
