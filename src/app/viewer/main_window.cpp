#include "main_window.h"

#include "about_window.h"
#include "name_filters.h"
#include "platform/files/display_path.h"
#include "platform/files/recent_reports.h"
#include "platform/files/report_folder.h"
#include "platform/interaction/interaction.h"
#include "printing_help_window.h"
#include "report_windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <utility>

// The window pictures live in a static library: make sure its resources are registered.
static void initViewerResources() {
    Q_INIT_RESOURCE(viewer);
}

namespace zr::app {

namespace {

// The client area colour, as the window stores it: a colour value with blue in the high byte.
constexpr unsigned kClientColor = 6697728;

QColor fromStoredColor(unsigned value) {
    return QColor(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff));
}

constexpr QSize kRestoredSize(800, 600);

} // namespace

TfrmMenu::TfrmMenu(Interaction& ui, QWidget* parent)
    : QMainWindow(parent), m_ui(ui), m_windows(std::make_unique<ReportWindows>(ui)) {
    initViewerResources();
    setObjectName(QStringLiteral("frmMenu"));
    setWindowTitle(QStringLiteral("ZeralVisualizador"));
    setWindowIcon(QIcon(QStringLiteral(":/images/zeral_32.png")));

    imgFundo800x600.load(QStringLiteral(":/images/fundo_800x600.png"));
    imgFundo1024x768.load(QStringLiteral(":/images/fundo_1024x768.png"));
    imgFundo1280x600.load(QStringLiteral(":/images/fundo_1280x600.png"));

    imgPrincipal = new QLabel(this);
    imgPrincipal->setObjectName(QStringLiteral("imgPrincipal"));
    imgPrincipal->setAlignment(Qt::AlignCenter);
    imgPrincipal->setScaledContents(false);
    imgPrincipal->setAutoFillBackground(true);
    QPalette palette = imgPrincipal->palette();
    palette.setColor(QPalette::Window, fromStoredColor(kClientColor));
    imgPrincipal->setPalette(palette);
    // The picture never asks for room: a window smaller than it shows its centre.
    imgPrincipal->setMinimumSize(1, 1);
    imgPrincipal->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setCentralWidget(imgPrincipal);

    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->setAccessibleName(QStringLiteral("Barra de status"));
    imgPrincipal->setAccessibleName(QStringLiteral("ZeralVisualizador"));

    buildMenus();

    OpenDialog = new QFileDialog(this);
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->setWindowTitle(QStringLiteral("Abrir"));
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog shows the filter caption exactly as written and hides its patterns.
    OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog->setOption(QFileDialog::HideNameFilterDetails);
    OpenDialog->setNameFilters(toQtNameFilters(QString::fromUtf8(kOpenFilter)));
    chooseReport = [this] { return runOpenDialog(); };

    // A report dropped on any of the program's windows (the report windows take drops too)
    // opens in a window of its own.
    setAcceptDrops(true);
    qApp->installEventFilter(this);

    // The program shows the window maximised; restored, it has this size at the screen centre.
    resize(kRestoredSize);
    centreOnScreen();
}

TfrmMenu::~TfrmMenu() = default;

void TfrmMenu::buildMenus() {
    menuBar()->setObjectName(QStringLiteral("MainMenu"));
    menuBar()->setAccessibleName(QStringLiteral("Barra de menus"));

    miDiversos = menuBar()->addMenu(QStringLiteral("&Diversos"));
    miDiversos->setObjectName(QStringLiteral("miDiversos"));
    miAbrirRelatorio = miDiversos->addAction(QStringLiteral("&Abrir Relatório"));
    miAbrirRelatorio->setObjectName(QStringLiteral("miAbrirRelatorio"));
    miAbrirRelatorio->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_recentSeparator = miDiversos->addSeparator();
    miSair = miDiversos->addAction(QStringLiteral("&Sair"));
    miSair->setObjectName(QStringLiteral("miSair"));
    miSair->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    miAjuda = menuBar()->addMenu(QStringLiteral("A&juda"));
    miAjuda->setObjectName(QStringLiteral("miAjuda"));
    miAjudaImpressao = miAjuda->addAction(QStringLiteral("ZeralVisualizador &Impressão"));
    miAjudaImpressao->setObjectName(QStringLiteral("miAjudaImpressao"));
    miAjuda->addSeparator();
    miSobre = miAjuda->addAction(QStringLiteral("S&obre..."));
    miSobre->setObjectName(QStringLiteral("miSobre"));

    // The keys of other desktop programs: Ctrl+O opens, Ctrl+Q quits (through the exit
    // question), F10 opens the first menu, and Alt with a menu's underlined letter opens it
    // (Alt+D "Diversos", Alt+J "Ajuda"). The window holds the actions too, so that their keys
    // work whenever it is active, whatever has the focus.
    miMenuTeclado = new QAction(this);
    miMenuTeclado->setObjectName(QStringLiteral("miMenuTeclado"));
    miMenuTeclado->setShortcut(QKeySequence(Qt::Key_F10));
    addActions({miAbrirRelatorio, miSair, miMenuTeclado});
    connect(miMenuTeclado, &QAction::triggered, this,
            [this] { menuBar()->setActiveAction(miDiversos->menuAction()); });

    // The menu bar's own button for menus that do not fit has only an arrow; a screen reader
    // needs its name.
    for (QToolButton* more : menuBar()->findChildren<QToolButton*>()) {
        if (more->accessibleName().isEmpty()) {
            more->setAccessibleName(QStringLiteral("Mais menus"));
        }
    }

    connect(miDiversos, &QMenu::aboutToShow, this, [this] { renewRecentReports(); });
    renewRecentReports();
    connect(miAbrirRelatorio, &QAction::triggered, this, [this] { miAbrirRelatorioClick(); });
    connect(miSair, &QAction::triggered, this, [this] { miSairClick(); });
    connect(miAjudaImpressao, &QAction::triggered, this, [this] { miAjudaImpressaoClick(); });
    connect(miSobre, &QAction::triggered, this, [this] { miSobreClick(); });
}

void TfrmMenu::renewRecentReports() {
    for (QAction* item : miRecentes) {
        delete item;
    }
    miRecentes.clear();
    delete miRemoverAusentes;
    miRemoverAusentes = nullptr;
    // Each report by its name, then its folder; a report that has gone is shown, greyed.
    QStringList missing;
    const QStringList reports = recentReports();
    for (qsizetype i = 0; i < reports.size(); ++i) {
        const QFileInfo file(reports[i]);
        QString name = file.fileName();
        name.replace(u'&', QLatin1String("&&"));
        const QString caption =
            QStringLiteral("&%1 %2 — %3")
                .arg(i + 1 < 10 ? QString::number(i + 1) : QStringLiteral("1&0"), name,
                     displayPath(file.absolutePath(), 60));
        auto* item = new QAction(caption, miDiversos);
        item->setToolTip(QDir::toNativeSeparators(file.absoluteFilePath()));
        item->setEnabled(file.isFile());
        if (!file.isFile()) {
            missing << reports[i];
        }
        const QString path = reports[i];
        connect(item, &QAction::triggered, this, [this, path] { openReport(path); });
        miDiversos->insertAction(m_recentSeparator, item);
        miRecentes.push_back(item);
    }
    if (!missing.isEmpty()) {
        miRemoverAusentes =
            new QAction(QStringLiteral("&Remover da lista os que não existem mais"), miDiversos);
        connect(miRemoverAusentes, &QAction::triggered, this,
                [missing] { removeRecentReports(missing); });
        miDiversos->insertAction(m_recentSeparator, miRemoverAusentes);
    }
    // The open dialog offers the reports' folders in its history.
    if (OpenDialog) {
        OpenDialog->setHistory(recentReportFolders());
    }
}

TfrmMenu::Picture TfrmMenu::backgroundFor(int screenWidth) {
    if (screenWidth >= 1280) {
        return &TfrmMenu::imgFundo1280x600;
    }
    if (screenWidth < 1024) {
        return &TfrmMenu::imgFundo800x600;
    }
    return &TfrmMenu::imgFundo1024x768;
}

void TfrmMenu::showEvent(QShowEvent* event) {
    FormShow();
    QMainWindow::showEvent(event);
}

void TfrmMenu::FormShow() {
    // The folder of the last report opened, else the home folder: the program's own folder
    // (/usr/bin once installed) holds no reports.
    OpenDialog->setDirectory(reportFolder());
    const QScreen* where = screen();
    const int width = where ? where->geometry().width() : 0;
    imgPrincipal->setPixmap(this->*backgroundFor(width));
}

bool TfrmMenu::FormCloseQuery() {
    return m_ui.confirm(QString::fromUtf8(kExitQuestion), QString::fromUtf8(kExitCaption));
}

void TfrmMenu::closeEvent(QCloseEvent* event) {
    if (FormCloseQuery()) {
        // Leaving the program leaves its reports too, each remembering where it was.
        m_windows->closeAll();
        event->accept();
    } else {
        event->ignore();
    }
}

void TfrmMenu::centreOnScreen() {
    const QScreen* where = screen();
    if (!where) {
        return;
    }
    QRect frame = frameGeometry();
    frame.moveCenter(where->availableGeometry().center());
    move(frame.topLeft());
}

QString TfrmMenu::runOpenDialog() {
    renewRecentReports();
    OpenDialog->setDirectory(reportFolder());
    if (OpenDialog->exec() != QDialog::Accepted) {
        return {};
    }
    const QString chosen = OpenDialog->selectedFiles().value(0);
    rememberReportFolder(chosen);
    return chosen;
}

void TfrmMenu::miAbrirRelatorioClick() {
    const QString fileName = chooseReport ? chooseReport() : QString();
    if (fileName.isEmpty()) {
        return;
    }
    openReport(fileName);
}

QDialog* TfrmMenu::openReport(const QString& fileName, const QString& pdfExportName) {
    QWidget* parent = isVisible() ? this : nullptr;
    const int page = std::exchange(m_startPage, 0);
    if (openActionFor(fileName) == StartAction::OpenQp3) {
        return m_windows->openPrepared(
            fileName, pdfExportName.isEmpty() ? pdfExportNameFor(fileName) : pdfExportName, parent,
            page);
    }
    return m_windows->openText(fileName, parent, page);
}

void TfrmMenu::openReports(const QStringList& fileNames) {
    QStringList problems;
    for (const QString& fileName : fileNames) {
        QString problem;
        const StartDecision decision = openFileDecision(fileName, problem);
        if (decision.action == StartAction::None) {
            problems << problem;
        } else {
            openReport(decision.fileName, decision.pdfExportName);
        }
    }
    if (!problems.isEmpty()) {
        m_ui.message(MessageKind::Error, problems.join(QStringLiteral("\r\r")),
                     QString::fromUtf8(kViewerCaption));
    }
}

namespace {

// The local files a drag carries; empty for anything else (text, links to the web).
QStringList droppedFiles(const QMimeData* data) {
    QStringList files;
    if (data && data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) {
                files << url.toLocalFile();
            }
        }
    }
    return files;
}

} // namespace

bool TfrmMenu::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
        return QMainWindow::eventFilter(watched, event);
    }
    // Files dragged over any of the program's windows, whatever part of it is under the
    // pointer (a line edit would take them as text): the window opens them.
    auto* widget = qobject_cast<QWidget*>(watched);
    QWidget* window = widget ? widget->window() : nullptr;
    const std::vector<QDialog*> reports = m_windows->windows();
    auto* drop = static_cast<QDropEvent*>(event);
    if (!window || !drop->mimeData() || !drop->mimeData()->hasUrls() ||
        (window != this && std::find(reports.begin(), reports.end(), window) == reports.end())) {
        return QMainWindow::eventFilter(watched, event);
    }
    // The files are read once, as the drag enters (each read asks the drag's source across the
    // display, and some sources no longer answer once they have sent the drop).
    if (type == QEvent::DragEnter) {
        m_draggedFiles = droppedFiles(drop->mimeData());
    }
    if (m_draggedFiles.isEmpty()) {
        return QMainWindow::eventFilter(watched, event);
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop) {
        // Opened once the drop is over: the drag's source waits for its answer meanwhile.
        QTimer::singleShot(
            0, this, [this, files = std::exchange(m_draggedFiles, {})] { openReports(files); });
    }
    return true;
}

void TfrmMenu::miSairClick() {
    close();
}

void TfrmMenu::miAjudaImpressaoClick() {
    TfrmAjudaImp help(this);
    help.exec();
}

void TfrmMenu::miSobreClick() {
    TfrmSobre about(this);
    about.exec();
}

} // namespace zr::app
