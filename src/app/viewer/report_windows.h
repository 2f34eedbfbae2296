#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QDialog;
class QWidget;

namespace zr {
class Interaction;
}
namespace zr::textreport {
class TGravana;
}
namespace zr::reportlib {
class TqdxReport;
}
namespace zr::reportlib::pdf {
class TqdxPDFExport;
}

namespace zr::app {

// The viewer's open reports, each in a preview window of its own beside the others. Every
// window has engines of its own: a text report window its own text report component (with a
// report state apart from any other), a prepared report window its own prepared report and PDF
// export. Closing a window frees its report and leaves the others as they are; a preview's own
// "Abrir" replaces the report in that window only.
class ReportWindows final : public QObject {
    Q_OBJECT

public:
    // `ui` shows what the engines have to say; it must outlive the windows.
    explicit ReportWindows(Interaction& ui, QObject* parent = nullptr);
    ~ReportWindows() override;

    // Loads a saved text report into a new component and shows it in a new window, beside the
    // others and above `parent` when given, at `startPage` (from 1; 0 where it was left). A file
    // the loader rejects is said so and its window opens empty, from where another report can
    // be read. Null when nothing could be shown: the failure has been said.
    QDialog* openText(const QString& fileName, QWidget* parent, int startPage = 0);
    // Loads a prepared report into a new report and shows it so, with `pdfExportName` as the
    // PDF export's name. A file the store rejects is said so and the window opens empty.
    QDialog* openPrepared(const QString& fileName, const QString& pdfExportName, QWidget* parent,
                          int startPage = 0);

    // The windows open now, oldest first.
    std::vector<QDialog*> windows() const;
    // The engines behind a window: the text report component of an openText window, the
    // prepared report and its PDF export of an openPrepared one; all null for any other.
    struct Engines {
        textreport::TGravana* gravana = nullptr;
        reportlib::TqdxReport* report = nullptr;
        reportlib::pdf::TqdxPDFExport* pdfExport = nullptr;
    };
    Engines enginesOf(const QDialog* window) const;

    // Closes every window, each as the user would (each remembers its place).
    void closeAll();

private:
    struct Entry;
    QDialog* adopt(std::unique_ptr<Entry> entry);
    // Frees the engines of the windows that have gone.
    void forgetClosed();

    Interaction& m_ui;
    std::vector<std::unique_ptr<Entry>> m_entries;
};

} // namespace zr::app
