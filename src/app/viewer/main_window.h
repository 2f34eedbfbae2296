#pragma once

#include "start_action.h"

#include <QMainWindow>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QDialog;
class QFileDialog;
class QLabel;
class QMenu;

namespace zr {
class Interaction;
}
namespace zr::app {

class ReportWindows;

// The program's main window: a background picture, the "Diversos" and "Ajuda" menus (Ctrl+O
// opens a report, Ctrl+Q quits, F10 opens the menus) and a status bar. It opens the report
// named on the command line, chosen in its open dialog or dropped on any of the program's
// windows, each in a preview window of its own. Closing the window asks the user first, and
// then closes the report windows too.
class TfrmMenu final : public QMainWindow {
    Q_OBJECT

public:
    // The open dialog's filter, as the file-type list is written: "caption|patterns".
    static constexpr const char* kOpenFilter = "Relatórios Zeral ( *.GVP; *.QP3 )|*.GVP;*.QP3";
    static constexpr const char* kExitQuestion =
        "\"Prezado Cliente\"\rDeseja realmente sair do programa?";
    static constexpr const char* kExitCaption = "Terravel";

    // `ui` shows the window's exit question and everything the report engines show; it must
    // outlive the window.
    explicit TfrmMenu(Interaction& ui, QWidget* parent = nullptr);
    ~TfrmMenu() override;

    // The background picture for a screen of this width: 1280 pixels or more take
    // imgFundo1280x600, less than 1024 imgFundo800x600, the others imgFundo1024x768.
    using Picture = QPixmap TfrmMenu::*;
    static Picture backgroundFor(int screenWidth);

    // The open command: asks for a file and opens it (openReport). Nothing on cancel.
    void miAbrirRelatorioClick();
    // Closes the window, through the same question as any other close.
    void miSairClick();
    void miAjudaImpressaoClick();
    void miSobreClick();

    // Opens the file in a new preview window, beside those already open, in the engine
    // openActionFor tells. Every door of the program comes through here: its first argument,
    // the desktop's --open, the open command, the recent list, a second launch and a drop. A
    // prepared report's PDF export is named `pdfExportName`, else the file's name without
    // ".QP3". Null when no window could be shown (the reason has been said).
    QDialog* openReport(const QString& fileName, const QString& pdfExportName = {});
    // Opens each file that holds a report (openFileDecision) in a window of its own, and says
    // which others are no report, in one message. How drops and a second launch open files.
    void openReports(const QStringList& fileNames);

    // The page the next report opens at (from 1), over the place it was left at; 0 for that
    // place. Used once.
    void setStartPage(int page) { m_startPage = page; }

    // The open report windows and their engines.
    ReportWindows& reportWindows() const { return *m_windows; }

    // Runs the open dialog and returns the chosen file, or an empty text when the user cancels.
    // The default runs OpenDialog; tests replace it.
    std::function<QString()> chooseReport;

    QMenu* miDiversos = nullptr;
    QAction* miAbrirRelatorio = nullptr;
    QAction* miSair = nullptr;
    // The reports opened last, after "Abrir Relatório" (renewed whenever the menu opens).
    std::vector<QAction*> miRecentes;
    QAction* miRemoverAusentes = nullptr; // takes the reports that have gone off the list
    QMenu* miAjuda = nullptr;
    QAction* miAjudaImpressao = nullptr;
    QAction* miSobre = nullptr;
    QAction* miMenuTeclado = nullptr; // F10: opens the "Diversos" menu
    QLabel* imgPrincipal = nullptr;
    QFileDialog* OpenDialog = nullptr;

    QPixmap imgFundo800x600;
    QPixmap imgFundo1024x768;
    QPixmap imgFundo1280x600;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void renewRecentReports();
    void FormShow();
    bool FormCloseQuery();
    QString runOpenDialog();
    void centreOnScreen();

    Interaction& m_ui;
    std::unique_ptr<ReportWindows> m_windows;
    QAction* m_recentSeparator = nullptr; // before "Sair"
    int m_startPage = 0;
    QStringList m_draggedFiles; // the local files of the drag over one of the windows
};

} // namespace zr::app
