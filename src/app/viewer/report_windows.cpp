#include "report_windows.h"

#include "app/common/printing_hooks.h"
#include "app/common/viewer_settings.h"
#include "platform/files/recent_reports.h"
#include "platform/interaction/interaction.h"
#include "reportlib/document/qdx_preview_pages.h"
#include "reportlib/document/qdx_report.h"
#include "reportlib/pdf/qdx_export_pdf.h"
#include "reportlib/preview/qdx_preview_form.h"
#include "start_action.h"
#include "textreport/gravana.h"
#include "textreport/ui/preview_window.h"
#include "textreport/ui/setup_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

#include <algorithm>
#include <exception>

namespace zr::app {

// One window and the engines behind it. The window goes first: it uses them to its end.
struct ReportWindows::Entry {
    std::unique_ptr<textreport::TGravana> gravana;
    std::unique_ptr<reportlib::TqdxReport> report;
    std::unique_ptr<reportlib::pdf::TqdxPDFExport> pdfExport;
    QPointer<QDialog> window;
    bool closed = false;

    ~Entry() { delete window.data(); }
};

ReportWindows::ReportWindows(Interaction& ui, QObject* parent) : QObject(parent), m_ui(ui) {}

ReportWindows::~ReportWindows() = default;

QDialog* ReportWindows::openText(const QString& fileName, QWidget* parent, int startPage) {
    try {
        auto entry = std::make_unique<Entry>();
        entry->gravana =
            std::make_unique<textreport::TGravana>(m_ui, textreport::TGravana::OwnState{});
        textreport::TGravana& gravana = *entry->gravana;
        applyViewerSettings(gravana);
        gravana.setupHook = [](textreport::TGravana& g) {
            // Over the window it was asked from, never over another report's.
            return textreport::ui::runSetupDialog(g, QApplication::activeWindow());
        };
        connectSystemPrinting(gravana);
        gravana.Abrir();
        const textreport::LoadResult loaded = gravana.LerRelatorio(fileName);
        if (loaded != textreport::LoadResult::Failed) {
            addRecentReport(fileName);
        }
        auto* window = new textreport::ui::TDFMPreview(gravana, parent);
        window->setReportFile(fileName, startPage);
        entry->window = window;
        return adopt(std::move(entry));
    } catch (const std::exception& e) {
        // Nothing may escape into the event loop; the report is dropped without a window.
        m_ui.message(MessageKind::Error, QString::fromUtf8(e.what()));
        return nullptr;
    }
}

QDialog* ReportWindows::openPrepared(const QString& fileName, const QString& pdfExportName,
                                     QWidget* parent, int startPage) {
    try {
        auto entry = std::make_unique<Entry>();
        entry->report = std::make_unique<reportlib::TqdxReport>();
        entry->pdfExport = std::make_unique<reportlib::pdf::TqdxPDFExport>();
        reportlib::TqdxReport& report = *entry->report;
        report.UserInteraction = &m_ui;
        reportlib::pdf::ApplyMainWindowDefaults(*entry->pdfExport);
        entry->pdfExport->Report = &report;
        entry->pdfExport->FileName = pdfExportName;
        try {
            report.PreviewPages().LoadFromFile(fileName, false);
            if (!report.Errors.isEmpty()) {
                report.ShowErrors(report.ErrorsText());
            }
            for (const QString& warning : report.PreviewPages().LoadWarnings()) {
                m_ui.message(MessageKind::Warning, warning, QString::fromUtf8(kViewerCaption));
            }
            addRecentReport(fileName);
        } catch (const std::exception& e) {
            // "Invalid file format" and the like: said here, and the window opens empty.
            m_ui.message(MessageKind::Error, QString::fromUtf8(e.what()));
            report.PreviewPages().Clear();
        }
        auto* window = new reportlib::preview::TqdxPreviewForm(parent);
        entry->window = window;
        window->Setup(report, entry->pdfExport.get(), fileName);
        if (startPage > 0) {
            window->Preview()->SetPageNo(startPage);
        }
        return adopt(std::move(entry));
    } catch (const std::exception& e) {
        m_ui.message(MessageKind::Error, QString::fromUtf8(e.what()));
        return nullptr;
    }
}

QDialog* ReportWindows::adopt(std::unique_ptr<Entry> entry) {
    QDialog* window = entry->window;
    Entry* held = entry.get();
    m_entries.push_back(std::move(entry));
    // Closed, the window goes once control is back in the event loop (the code that closed it
    // may still be running), and its engines after it.
    connect(window, &QDialog::finished, this, [held] {
        held->closed = true;
        if (held->window) {
            held->window->deleteLater();
        }
    });
    connect(
        window, &QObject::destroyed, this, [this] { forgetClosed(); }, Qt::QueuedConnection);
    // What is dropped on it, the main window opens (TfrmMenu::eventFilter).
    window->setAcceptDrops(true);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void ReportWindows::forgetClosed() {
    std::erase_if(m_entries, [](const std::unique_ptr<Entry>& entry) { return !entry->window; });
}

std::vector<QDialog*> ReportWindows::windows() const {
    std::vector<QDialog*> open;
    for (const auto& entry : m_entries) {
        if (entry->window && !entry->closed) {
            open.push_back(entry->window);
        }
    }
    return open;
}

ReportWindows::Engines ReportWindows::enginesOf(const QDialog* window) const {
    for (const auto& entry : m_entries) {
        if (entry->window == window) {
            return {entry->gravana.get(), entry->report.get(), entry->pdfExport.get()};
        }
    }
    return {};
}

void ReportWindows::closeAll() {
    for (QDialog* window : windows()) {
        window->close();
    }
}

} // namespace zr::app
