// drag_file FILE: a small window that starts dragging FILE (as a file URL,
// the way a file manager does) when the mouse is pressed on it, so a window
// test can drop a file on the tool with the display's real drag and drop.
// Prints the action the target took ("copy", "link", "move" or "ignore") and
// exits 0 when it took the drop.
#include <cstdio>
#include <utility>

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

namespace {

class DragSource : public QWidget {
  public:
    explicit DragSource(QString path) : path_(std::move(path)) {
        setWindowTitle(QStringLiteral("drag_file source"));
        setFixedSize(120, 80);
    }
    int result() const { return result_; }

  protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* urls = new QMimeData;
        urls->setUrls({QUrl::fromLocalFile(QFileInfo(path_).absoluteFilePath())});
        auto* drag = new QDrag(this);
        drag->setMimeData(urls);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
        const char* name = action == Qt::CopyAction   ? "copy"
                           : action == Qt::LinkAction ? "link"
                           : action == Qt::MoveAction ? "move"
                                                      : "ignore";
        std::printf("%s\n", name);
        result_ = action == Qt::IgnoreAction ? 1 : 0;
        close();
    }

  private:
    QString path_;
    int result_ = 1;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: drag_file FILE\n");
        return 2;
    }
    DragSource source(QFile::decodeName(argv[1]));
    source.move(900, 100);
    source.show();
    app.exec();
    return source.result();
}
