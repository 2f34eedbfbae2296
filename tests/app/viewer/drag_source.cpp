// A window that drags files, as a file manager does: pressing the mouse on it starts a drag of
// the files named on the command line. It sits at the X and Y it is given, 120 pixels square.
//     drag_source X Y FILE...

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

namespace {

class DragSource final : public QWidget {
public:
    explicit DragSource(QList<QUrl> urls) : m_urls(std::move(urls)) {
        setWindowTitle(QStringLiteral("drag-source"));
        setFixedSize(120, 120);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* data = new QMimeData;
        data->setUrls(m_urls);
        QDrag drag(this);
        drag.setMimeData(data);
        drag.exec(Qt::CopyAction);
    }

private:
    QList<QUrl> m_urls;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList words = QApplication::arguments();
    if (words.size() < 4) {
        return 2;
    }
    QList<QUrl> urls;
    for (const QString& file : words.mid(3)) {
        urls << QUrl::fromLocalFile(file);
    }
    DragSource source(urls);
    source.move(words[1].toInt(), words[2].toInt());
    source.show();
    return QApplication::exec();
}
